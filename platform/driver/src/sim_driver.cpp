/*
 * Simulates a network driver's control device in memory: each request on an open file is logged,
 * checked against one-shot rules that hold or fail it, and otherwise carried out on the adapter
 * the file is bound to. Messages travel the other way, from radios, bridges and test injections
 * into per-file queues, where they are paired with waiting reads. A file starts unbound and
 * receives plug-and-play messages; once it opens an adapter, new messages come from that adapter
 * instead, until it is unbound. One mutex guards files, adapters, rules, held requests and the
 * log, and it is released around OID handlers, bridge sends and frame sinks.
 */
#include "sim_driver.h"

#include <algorithm>
#include <set>

#include "packet_bridge.h"
#include "radio.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace driver {
namespace {

using win32::IoKind;
using win32::IoRequest;

// The driver's own protocol version, answered to IOCTL_GAVEX_GET_API_VERSION.
constexpr uint32_t kDriverApiVersion = 0x00010000;
// NDIS status of a query for an OID the handler does not support.
constexpr uint32_t kNdisStatusNotSupported = 0xC00000BB;
// Messages kept per file and stream before further ones are dropped for an overflow notice.
constexpr size_t kMaxAdapterMessages = 256;
constexpr size_t kMaxPnpMessages = 64;
// Entries the request log keeps; older ones are dropped.
constexpr size_t kMaxLogEntries = 4096;

// The handle given to the opener. It shares ownership of the driver, so the driver lives at least
// as long as its open files, and destroying the handle is what closes the file and unbinds it.
class DriverFile final : public win32::DeviceFile {
public:
    DriverFile(std::shared_ptr<SimDriver> driver, std::shared_ptr<FileState> state)
        : driver_(std::move(driver)), state_(std::move(state)) {}
    ~DriverFile() override { driver_->Close(state_); }
    void Dispatch(const std::shared_ptr<IoRequest>& request) override {
        driver_->Dispatch(state_, request);
    }

private:
    const std::shared_ptr<SimDriver> driver_;
    const std::shared_ptr<FileState> state_;
};

// Folds only ASCII A to Z; other letters must match exactly. The size test comes first because
// std::equal would otherwise read past the end of a shorter b.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

test::RequestKind KindOf(const IoRequest& request) {
    switch (request.Kind()) {
    case IoKind::Read:
        return test::RequestKind::Read;
    case IoKind::Write:
        return test::RequestKind::Write;
    case IoKind::DeviceControl:
        break;
    }
    return test::RequestKind::Control;
}

std::u16string AdapterNameOf(const FileState& file) {
    return file.adapter ? file.adapter->config.name : u"";
}

// The control code counts only for control requests; a selector for reads or writes matches
// whatever its code holds.
bool Matches(const test::RequestSelector& selector, const std::u16string& adapter,
             test::RequestKind kind, uint32_t code) {
    return selector.adapter == adapter && selector.kind == kind &&
           (kind != test::RequestKind::Control || selector.code == code);
}

// The request does not need the handle to be bound, or it is bound to a present adapter.
DWORD BoundAdapterState(const FileState& file) {
    // A file stays bound after its adapter is removed, so the two errors tell "never opened or
    // closed again" from "opened, but the adapter has gone since".
    if (!file.adapter)
        return ERROR_NOT_READY;
    if (file.adapter->removed)
        return ERROR_DEVICE_NOT_CONNECTED;
    return ERROR_SUCCESS;
}

// Queues a message; a full queue drops it, leaving one overflow notice in its place.
void Push(MessageQueue& queue, Bytes message, size_t limit, const Bytes& overflow_notice) {
    // The notice goes in above the limit: with a limit of 256, the 257th message is replaced by
    // the notice, and later ones are dropped because the notice is already last. New messages are
    // accepted again once reads have brought the queue down to 255 entries.
    if (queue.messages.size() < limit) {
        queue.messages.push_back(std::move(message));
    } else if (queue.messages.back() != overflow_notice) {
        queue.messages.push_back(overflow_notice);
    }
}

const Bytes& AdapterOverflowNotice() {
    // Built once, on first use, and returned by reference; Push compares whole messages with it to
    // see whether the queue already ends in a notice.
    static const Bytes notice =
        EncodeMessage(ImdMsg_Control, EncodeControl({kControlEventQueueOverflow, 0}));
    return notice;
}

const Bytes& PnpOverflowNotice() {
    static const Bytes notice = EncodeMessage(ImdPnpEvt_QueueOverflow, {});
    return notice;
}

// Hands queued messages to waiting reads. A message larger than an adapter read's buffer stays
// queued and the read gets the control message that asks for a larger buffer; where not even
// that fits, or on the plug-and-play stream, the read gets the message cut with ERROR_MORE_DATA.
void Deliver(MessageQueue& queue, bool ask_for_room) {
    constexpr size_t kRoomNoticeSize = kMessageHeaderSize + 8;  // a control message: code and value
    while (!queue.reads.empty() && !queue.messages.empty()) {
        // The read leaves the queue before it is completed, so each pass uses up one read whatever
        // the outcome, and the loop ends even when no message can be delivered.
        std::shared_ptr<IoRequest> read = std::move(queue.reads.front());
        queue.reads.pop_front();
        const Bytes& message = queue.messages.front();
        size_t room = read->OutputCapacity();
        if (message.size() > room && ask_for_room && room >= kRoomNoticeSize) {
            // With a 300-byte message and a 100-byte buffer that can hold the notice, the read
            // succeeds with the value 300. The message stays at the front, and the next waiting
            // read, which may have more room, is tried at once.
            auto needed = static_cast<uint32_t>(message.size());
            read->Complete(
                ERROR_SUCCESS,
                EncodeMessage(ImdMsg_Control, EncodeControl({kControlReadBufferTooSmall, needed})));
            continue;
        }
        // The message is dropped only if the read accepted the completion. A read that refuses it,
        // for instance because it has already ended, must not cost the file a message, so the next
        // read gets it. A cut message counts as delivered, and its tail is lost.
        if (read->Complete(message.size() > room ? ERROR_MORE_DATA : ERROR_SUCCESS, message)) {
            queue.messages.pop_front();
        }
    }
}

void AbortReads(MessageQueue& queue) {
    for (const auto& read : queue.reads)
        read->Complete(ERROR_OPERATION_ABORTED, {});
    queue.reads.clear();
}

}  // namespace

// One adapter that cannot be added fails the whole creation. Dropping the driver then runs its
// destructor, which stops the bridges opened so far.
std::shared_ptr<SimDriver> SimDriver::Create(const DriverConfig& config, std::string& error) {
    std::shared_ptr<SimDriver> driver(new SimDriver(config.devices));
    for (const AdapterConfig& adapter : config.adapters) {
        if (!driver->AddAdapter(adapter, error))
            return nullptr;
    }
    return driver;
}

SimDriver::SimDriver(std::vector<DeviceConfig> devices) : devices_(std::move(devices)) {}

SimDriver::~SimDriver() {
    // The receive threads call back into this driver: stop them before anything else goes.
    for (const auto& adapter : adapters_)
        adapter->bridge.reset();
}

// Runs before the adapter is listed, so no file can be bound to it yet: a frame or event that
// arrives this early finds no receiver and is dropped. Returns null when the bridge cannot be
// opened.
std::shared_ptr<Adapter> SimDriver::MakeAdapter(const AdapterConfig& config, std::string& error) {
    auto adapter = std::make_shared<Adapter>();
    adapter->config = config;
    // The radio and the bridge go with their adapter, whose files keep this driver alive, so their
    // callbacks may keep plain references.
    Adapter& self = *adapter;
    if (config.wireless) {
        adapter->radio = std::make_shared<Radio>(
            config,
            [this, &self](uint32_t event, ByteView data) { RaiseRadioEvent(self, event, data); });
        // The radio is also the adapter's OID handler, reached through two pointers. SetOidHandler
        // replaces only this one, so FindRadio still finds the radio afterwards.
        adapter->oids = adapter->radio;
    } else {
        adapter->oids = std::make_shared<OidTable>(config.oids);
    }
    if (config.backend == AdapterBackend::Bridge) {
        // The bridge goes before its adapter (the destructor above, RemoveAdapter).
        adapter->bridge = PacketBridge::Open(
            config.interfaceName, config.netns,
            [this, &self](ByteView frame) { FrameArrived(self, frame); }, error);
        if (!adapter->bridge)
            return nullptr;
    }
    return adapter;
}

// A device is known only if both its namespace and its name match, the name without regard to
// ASCII case. The new file is listed and logged before the handle exists, and it starts without an
// adapter.
std::unique_ptr<win32::DeviceFile> SimDriver::Open(win32::DeviceNamespace space,
                                                   std::u16string_view name, DWORD& error) {
    bool global = space == win32::DeviceNamespace::Global;
    bool known = std::any_of(devices_.begin(), devices_.end(), [&](const DeviceConfig& device) {
        return device.global == global && EqualsIgnoringCase(device.name, name);
    });
    if (!known) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    auto state = std::make_shared<FileState>();
    // The name is kept as the caller spelled it, not as configured; OpenFiles reports this
    // spelling.
    state->device = std::u16string(name);
    {
        std::lock_guard lock(mutex_);
        state->id = next_file_id_++;
        files_.push_back(state);
        Log(*state, test::RequestKind::Open, 0, EncodeAdapterName(name));
    }
    // shared_from_this needs the driver to be owned by a shared_ptr, which Create sees to.
    return std::make_unique<DriverFile>(shared_from_this(), std::move(state));
}

void SimDriver::Close(const std::shared_ptr<FileState>& file) {
    std::lock_guard lock(mutex_);
    // Logged before the unbinding below, so that the entry still carries the adapter's name.
    Log(*file, test::RequestKind::Close, 0, {});
    std::erase(files_, file);
    if (file->adapter)
        Unbind(*file);
}

void SimDriver::Dispatch(const std::shared_ptr<FileState>& file,
                         const std::shared_ptr<IoRequest>& request) {
    Lock lock(mutex_);
    // Logging comes before the rules, so requests that a rule holds or fails appear in the log
    // too.
    Log(*file, KindOf(*request), request->ControlCode(), request->Input());
    if (std::optional<Rule> rule = TakeRule(*file, *request)) {
        if (rule->hold) {
            // The request stays pending, with its file state kept alive, until ReleaseHeld or
            // FailHeld takes it. The notification wakes WaitForHeld.
            held_.push_back({file, request});
            changed_.notify_all();
        } else {
            request->Complete(rule->error, {});
        }
        return;
    }
    Carry(lock, file, request);
}

// Carries a request out, past the rules. Expects the lock to be held and returns with it held, but
// Write, QueryOid and SetOid release it in between, so callers must not rely on iterators or
// references into the driver's lists across this call.
void SimDriver::Carry(Lock& lock, const std::shared_ptr<FileState>& file,
                      const std::shared_ptr<IoRequest>& request) {
    switch (request->Kind()) {
    case IoKind::Read:
        // Only an unbound file is refused here. A file whose adapter has been removed may still
        // read, which lets it collect the messages left in its queue, among them the unbound event
        // from RemoveAdapter.
        if (!file->adapter) {
            request->Complete(ERROR_NOT_READY, {});
            return;
        }
        file->adapterMessages.reads.push_back(request);
        Deliver(file->adapterMessages, true);
        return;
    case IoKind::Write:
        Write(lock, *file, request);
        return;
    case IoKind::DeviceControl:
        Control(lock, *file, request);
        return;
    }
}

void SimDriver::Write(Lock& lock, const FileState& file,
                      const std::shared_ptr<IoRequest>& request) {
    // A missing or removed adapter takes precedence over a frame that is too short: a 5-byte write
    // on an unbound file gets ERROR_NOT_READY, not ERROR_INVALID_PARAMETER.
    DWORD state = BoundAdapterState(file);
    if (state != ERROR_SUCCESS || request->Input().size() < kEthernetHeaderSize) {
        request->Complete(state != ERROR_SUCCESS ? state : ERROR_INVALID_PARAMETER, {});
        return;
    }
    // Both are copied under the lock, because RemoveAdapter and SetFrameSink can change the
    // adapter's own as soon as it is released.
    std::shared_ptr<PacketBridge> bridge = file.adapter->bridge;
    test::FrameSink sink = file.adapter->sink;
    lock.unlock();
    DWORD error = ERROR_SUCCESS;
    // A bridge takes precedence over a sink. With neither, the frame goes nowhere and the write
    // still succeeds.
    if (bridge) {
        error = bridge->Send(request->Input()) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
    } else if (sink) {
        sink(request->Input());
    }
    request->Complete(error, {});
    lock.lock();
}

void SimDriver::Control(Lock& lock, FileState& file, const std::shared_ptr<IoRequest>& request) {
    ByteView input = request->Input();
    // Completes a request whose input has a fixed layout and whose answer is empty. Input that did
    // not decode gets ERROR_INVALID_PARAMETER and apply does not run, so the file keeps its
    // earlier values.
    auto fixed = [&](auto decoded, auto&& apply) {
        if (!decoded) {
            request->Complete(ERROR_INVALID_PARAMETER, {});
            return;
        }
        apply(*decoded);
        request->Complete(ERROR_SUCCESS, {});
    };
    // On failure this has already completed the request, so the caller only has to return.
    auto bound = [&] {
        DWORD state = BoundAdapterState(file);
        if (state != ERROR_SUCCESS)
            request->Complete(state, {});
        return state == ERROR_SUCCESS;
    };
    switch (request->ControlCode()) {
    case IOCTL_GAVEX_BIND_WAIT:
        // Adapters are bound from the start: nothing to wait for.
        fixed(DecodeU32(input), [](uint32_t) {});
        return;
    case IOCTL_GAVEX_GET_API_VERSION:
        if (request->OutputCapacity() < 4) {
            request->Complete(ERROR_INSUFFICIENT_BUFFER, {});
        } else {
            request->Complete(ERROR_SUCCESS, EncodeU32(kDriverApiVersion));
        }
        return;
    case IOCTL_GAVEX_SET_CLIENT_API_VERSION:
        fixed(DecodeU32(input), [&](uint32_t version) { file.clientApiVersion = version; });
        return;
    case IOCTL_GAVEX_ENUM_ADAPTERS: {
        std::vector<AdapterEntry> entries;
        for (const auto& adapter : adapters_) {
            const AdapterConfig& config = adapter->config;
            entries.push_back({config.mac, config.ndisVersion, config.symbolicName, config.name,
                               config.description, config.wireless ? 1u : 0u});
        }
        // A buffer too small for the full list gets no entries at all, and the answer does not say
        // how much room is needed.
        if (request->OutputCapacity() < EnumerationSize(entries.size())) {
            request->Complete(ERROR_MORE_DATA, {});
        } else {
            // The configuration keeps every text within its field.
            request->Complete(ERROR_SUCCESS, EncodeEnumeration(entries).value());
        }
        return;
    }
    case IOCTL_GAVEX_OPEN_ADAPTER: {
        std::optional<std::u16string> name = DecodeAdapterName(input);
        std::shared_ptr<Adapter> adapter = name ? FindAdapter(*name) : nullptr;
        // The order of the tests decides the error: a bound file that asks for an unknown adapter
        // gets ERROR_ALREADY_EXISTS, because its own state is tested before the result of the
        // lookup.
        if (!name || name->empty()) {
            request->Complete(ERROR_INVALID_PARAMETER, {});
        } else if (file.adapter) {
            request->Complete(ERROR_ALREADY_EXISTS, {});
        } else if (!adapter) {
            request->Complete(ERROR_NOT_FOUND, {});
        } else {
            file.adapter = adapter;
            // A bound file gets no new plug-and-play messages, and those still queued are dropped
            // so that they do not turn up later, after the adapter is closed.
            file.pnpMessages.messages.clear();
            request->Complete(ERROR_SUCCESS, {});
        }
        return;
    }
    case IOCTL_GAVEX_CLOSE_ADAPTER:
        // Tests for a binding only, not for removal: closing is how a file lets go of a removed
        // adapter before it opens another.
        if (!file.adapter) {
            request->Complete(ERROR_NOT_READY, {});
            return;
        }
        Unbind(file);
        request->Complete(ERROR_SUCCESS, {});
        return;
    case IOCTL_GAVEX_QUERY_OID:
        if (bound())
            QueryOid(lock, file, request);
        return;
    case IOCTL_GAVEX_SET_OID:
        if (bound())
            SetOid(lock, file, request);
        return;
    case IOCTL_GAVEX_SET_ROUTING:
        // The mask, like the values of IOCTL_GAVEX_CONFIGURE, is only recorded here for OpenFiles
        // to report; it does not filter messages.
        fixed(DecodeU32(input), [&](uint32_t mask) { file.routingMask = mask; });
        return;
    case IOCTL_GAVEX_CONFIGURE:
        fixed(DecodeConfigure(input),
              [&](const ConfigureRequest& values) { file.configure = values; });
        return;
    case IOCTL_GAVEX_ISSUE_EVENT: {
        // The indication goes to the protocols above the miniport, not to this channel.
        std::optional<IssueEventRequest> issue = DecodeIssueEvent(input);
        // Clearing the request makes fixed answer ERROR_INVALID_PARAMETER, so event types 0 and 1
        // pass and 2 is refused like malformed input.
        if (issue && issue->eventType > 1)
            issue.reset();
        if (bound())
            fixed(issue, [](const IssueEventRequest&) {});
        return;
    }
    case IOCTL_GAVEX_SET_EAPOL_TYPES:
        if (bound()) {
            // The new list replaces the file's old one. The bridge filter has to be rebuilt
            // afterwards, since it is the union over all files bound to the adapter.
            fixed(DecodeEtherTypes(input), [&](const std::vector<uint16_t>& types) {
                file.etherTypes = types;
                UpdateFilter(*file.adapter);
            });
        }
        return;
    case IOCTL_GAVEX_READ_PNP_EVENT:
        // Accepted whether or not the file is bound; the read waits until a plug-and-play message
        // is queued for this file.
        file.pnpMessages.reads.push_back(request);
        Deliver(file.pnpMessages, false);
        return;
    default:
        request->Complete(ERROR_INVALID_FUNCTION, {});
        return;
    }
}

// Only malformed input or an output buffer without room for the header fails the request itself.
// An unsupported OID or a short buffer is reported by the status inside the answer, and the
// request succeeds.
void SimDriver::QueryOid(Lock& lock, const FileState& file,
                         const std::shared_ptr<IoRequest>& request) {
    std::optional<OidRequestHeader> header = DecodeOidHeader(request->Input());
    if (!header) {
        request->Complete(ERROR_INVALID_PARAMETER, {});
        return;
    }
    if (request->OutputCapacity() < kOidHeaderSize) {
        request->Complete(ERROR_INSUFFICIENT_BUFFER, {});
        return;
    }
    // The value may fill the smaller of the length asked for and the space after the header: a
    // length of 100 with 64 bytes left gives 64. The capacity test above keeps the subtraction
    // from wrapping around.
    size_t room = std::min<size_t>(header->length, request->OutputCapacity() - kOidHeaderSize);
    std::shared_ptr<OidHandler> handler = file.adapter->oids;
    // A radio's event callback takes this mutex, so the handler must run without it. The local
    // copy keeps the handler alive even if SetOidHandler replaces it meanwhile.
    lock.unlock();
    std::optional<Bytes> value = handler->Query(header->oid);
    Bytes answer;
    if (!value) {
        answer = EncodeOidRequest({header->oid, 0, kOidHeaderSize, kNdisStatusNotSupported});
    } else if (value->size() > room) {
        // The answer carries the needed size in place of data, so the caller can repeat the query
        // with enough room.
        auto needed = static_cast<uint32_t>(value->size());
        answer = EncodeOidRequest({header->oid, needed, kOidHeaderSize, kOidStatusBufferTooSmall});
    } else {
        auto size = static_cast<uint32_t>(value->size());
        answer = EncodeOidRequest({header->oid, size, kOidHeaderSize, kOidStatusSuccess}, *value);
    }
    request->Complete(ERROR_SUCCESS, answer);
    lock.lock();
}

void SimDriver::SetOid(Lock& lock, const FileState& file,
                       const std::shared_ptr<IoRequest>& request) {
    std::optional<OidSetRequest> set = DecodeOidSetRequest(request->Input());
    if (!set) {
        request->Complete(ERROR_INVALID_PARAMETER, {});
        return;
    }
    std::shared_ptr<OidHandler> handler = file.adapter->oids;
    // Released for the same reason as in QueryOid. An event that the handler raises during the set
    // can therefore be queued before the set completes.
    lock.unlock();
    request->Complete(
        handler->Set(set->header.oid, set->data) ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED, {});
    lock.lock();
}

void SimDriver::Log(const FileState& file, test::RequestKind kind, uint32_t code, ByteView input) {
    // Entries are added one at a time, so an equality test is enough: the 4097th pushes out the
    // oldest. The mutex must be held.
    if (log_.size() == kMaxLogEntries)
        log_.pop_front();
    log_.push_back({file.id, AdapterNameOf(file), kind, code, Bytes(input.begin(), input.end())});
    changed_.notify_all();
}

// Rules are tried in the order they were added, and a match is used up: two equal rules affect the
// next two matching requests, and the third is carried out normally.
std::optional<SimDriver::Rule> SimDriver::TakeRule(const FileState& file,
                                                   const IoRequest& request) {
    std::u16string adapter = AdapterNameOf(file);
    auto rule = std::find_if(rules_.begin(), rules_.end(), [&](const Rule& candidate) {
        return Matches(candidate.selector, adapter, KindOf(request), request.ControlCode());
    });
    if (rule == rules_.end())
        return std::nullopt;
    Rule taken = *rule;
    rules_.erase(rule);
    return taken;
}

// Compares names exactly, unlike the device names in Open, and sees only enabled adapters. The
// mutex must be held.
std::shared_ptr<Adapter> SimDriver::FindAdapter(std::u16string_view name) const {
    auto adapter = std::find_if(adapters_.begin(), adapters_.end(), [&](const auto& candidate) {
        return candidate->config.name == name;
    });
    return adapter == adapters_.end() ? nullptr : *adapter;
}

// Finds receivers through the files' bindings rather than the adapter list, so RemoveAdapter can
// still use it after taking the adapter off the list. Each bound file gets its own copy.
void SimDriver::QueueAdapterMessage(const Adapter& adapter, ByteView message) {
    for (const auto& file : files_) {
        if (file->adapter.get() != &adapter)
            continue;
        Push(file->adapterMessages, Bytes(message.begin(), message.end()), kMaxAdapterMessages,
             AdapterOverflowNotice());
        Deliver(file->adapterMessages, true);
    }
}

void SimDriver::RaiseRadioEvent(const Adapter& adapter, uint32_t event, ByteView data) {
    std::lock_guard lock(mutex_);
    // Radio events after removal are dropped, which leaves the unbound event as the last message
    // of a removed adapter.
    if (!adapter.removed)
        QueueAdapterMessage(adapter,
                            EncodeMessage(ImdMsg_AdapterEvent, EncodeAdapterEvent(event, data)));
}

void SimDriver::QueuePnpMessage(ByteView message) {
    for (const auto& file : files_) {
        if (file->adapter)
            continue;
        Push(file->pnpMessages, Bytes(message.begin(), message.end()), kMaxPnpMessages,
             PnpOverflowNotice());
        Deliver(file->pnpMessages, false);
    }
}

void SimDriver::FrameArrived(const Adapter& adapter, ByteView frame) {
    std::lock_guard lock(mutex_);
    // The length test also makes the two type bytes below readable; they follow the two 6-byte
    // addresses.
    if (adapter.removed || frame.size() < kEthernetHeaderSize)
        return;
    // The bytes 0x88 0x8E, for example, give 0x888E, the type of EAPOL frames.
    auto ether_type = static_cast<uint16_t>((frame[12] << 8) | frame[13]);  // network byte order
    Bytes message = EncodeMessage(ImdMsg_Eapol, frame);
    for (const auto& file : files_) {
        // A file receives only the types it asked for. One that has set none since it was bound
        // gets no frames, because unbinding clears the list.
        if (file->adapter.get() != &adapter ||
            std::find(file->etherTypes.begin(), file->etherTypes.end(), ether_type) ==
                file->etherTypes.end()) {
            continue;
        }
        Push(file->adapterMessages, message, kMaxAdapterMessages, AdapterOverflowNotice());
        Deliver(file->adapterMessages, true);
    }
}

void SimDriver::UpdateFilter(const Adapter& adapter) {
    if (!adapter.bridge)
        return;
    // The set merges duplicates: files asking for {0x888E} and {0x888E, 0x88C7} give the bridge
    // two types. The bridge may therefore pass frames that only some files want, and FrameArrived
    // sorts them out per file.
    std::set<uint16_t> types;
    for (const auto& file : files_) {
        if (file->adapter.get() == &adapter)
            types.insert(file->etherTypes.begin(), file->etherTypes.end());
    }
    std::vector<uint16_t> list(types.begin(), types.end());
    adapter.bridge->SetEtherTypes(list);
}

void SimDriver::Unbind(FileState& file) {
    // The file must be bound. Moving the pointer out first leaves the file unbound, so
    // UpdateFilter no longer counts it, while the local copy keeps the adapter alive until that
    // call is done.
    std::shared_ptr<Adapter> adapter = std::move(file.adapter);
    AbortReads(file.adapterMessages);
    file.adapterMessages.messages.clear();
    file.etherTypes.clear();
    UpdateFilter(*adapter);
}

bool SimDriver::InjectAdapterMessage(std::u16string_view name, ByteView message) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Adapter> adapter = FindAdapter(name);
    if (adapter)
        QueueAdapterMessage(*adapter, message);
    return adapter != nullptr;
}

void SimDriver::InjectPnpMessage(ByteView message) {
    std::lock_guard lock(mutex_);
    QueuePnpMessage(message);
}

bool SimDriver::ReceiveFrame(std::u16string_view name, ByteView frame) {
    std::shared_ptr<Adapter> adapter;
    {
        std::lock_guard lock(mutex_);
        adapter = FindAdapter(name);
    }
    // Called after the lock is released, because FrameArrived takes it itself.
    if (adapter)
        FrameArrived(*adapter, frame);
    return adapter != nullptr;
}

bool SimDriver::AddAdapter(const AdapterConfig& config, std::string& error) {
    {
        std::lock_guard lock(mutex_);
        // The name of a disabled adapter counts as taken. EnableAdapter therefore removes the
        // entry from that list before it calls AddAdapter.
        bool disabled =
            std::any_of(disabled_.begin(), disabled_.end(),
                        [&](const AdapterConfig& other) { return other.name == config.name; });
        if (FindAdapter(config.name) || disabled) {
            error = "an adapter named " + Utf16ToUtf8(config.name) + " exists already";
            return false;
        }
    }
    std::shared_ptr<Adapter> adapter = MakeAdapter(config, error);
    if (!adapter)
        return false;
    std::lock_guard lock(mutex_);
    adapters_.push_back(adapter);
    // Announced after the adapter is listed, so a file that reacts to the message can open it at
    // once.
    QueuePnpMessage(EncodePnpMessage(ImdPnpEvt_AdapterAdded, config.name));
    return true;
}

bool SimDriver::RemoveAdapter(std::u16string_view name, bool keep) {
    std::shared_ptr<PacketBridge> bridge;
    {
        std::lock_guard lock(mutex_);
        std::shared_ptr<Adapter> adapter = FindAdapter(name);
        if (!adapter)
            return false;
        std::erase(adapters_, adapter);
        // Only the configuration is kept. Enabling the adapter later builds a new one from it,
        // with a new radio or OID table, and files bound to the old one stay with the old one.
        if (keep)
            disabled_.push_back(adapter->config);
        QueueAdapterMessage(
            *adapter,
            EncodeMessage(ImdMsg_AdapterEvent, EncodeAdapterEvent(GavexAdptEvt_AdapterUnbound)));
        // Files keep their binding, and with it the adapter object; from here on their writes and
        // OID requests fail with ERROR_DEVICE_NOT_CONNECTED.
        adapter->removed = true;
        bridge = std::move(adapter->bridge);
        QueuePnpMessage(EncodePnpMessage(ImdPnpEvt_AdapterRemoved, name));
    }
    return true;  // the bridge stops here, outside the lock its receive thread may be waiting for
}

std::vector<Connection> SimDriver::Connections() {
    std::vector<Connection> connections;
    // Runs parallel to the first entries of connections: enabled adapters are added before
    // disabled ones, so index i means the same adapter in both.
    std::vector<std::shared_ptr<OidHandler>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& adapter : adapters_) {
            const AdapterConfig& config = adapter->config;
            connections.push_back({config.name, config.description, config.wireless, true, false,
                                   config.wireless && config.radio.autoConfig});
            handlers.push_back(adapter->oids);
        }
        for (const AdapterConfig& config : disabled_) {
            connections.push_back({config.name, config.description, config.wireless, false, false,
                                   config.wireless && config.radio.autoConfig});
        }
    }
    for (size_t i = 0; i < handlers.size(); ++i) {
        // Queried without the lock, as handlers may call back into the driver. A handler that does
        // not know the OID counts as connected; disabled adapters are not asked and stay
        // disconnected.
        std::optional<Bytes> status = handlers[i]->Query(OID_GEN_MEDIA_CONNECT_STATUS);
        connections[i].mediaConnected =
            !status || DecodeU32Value(*status) == NdisMediaStateConnected;
    }
    return connections;
}

bool SimDriver::EnableAdapter(std::u16string_view name, std::string& error) {
    AdapterConfig config;
    {
        std::lock_guard lock(mutex_);
        auto disabled =
            std::find_if(disabled_.begin(), disabled_.end(),
                         [&](const AdapterConfig& candidate) { return candidate.name == name; });
        // An adapter that is enabled already counts as success; the result is false only when the
        // name is unknown.
        if (disabled == disabled_.end()) {
            error = "no adapter named " + Utf16ToUtf8(name);
            return FindAdapter(name) != nullptr;
        }
        config = std::move(*disabled);
        disabled_.erase(disabled);
    }
    if (AddAdapter(config, error))
        return true;
    std::lock_guard lock(mutex_);
    // An adapter that could not be brought up goes back on the disabled list, so enabling it can
    // be tried again.
    disabled_.push_back(std::move(config));
    return false;
}

bool SimDriver::SetFrameSink(std::u16string_view name, test::FrameSink sink) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Adapter> adapter = FindAdapter(name);
    if (adapter)
        adapter->sink = std::move(sink);
    return adapter != nullptr;
}

bool SimDriver::SetOidHandler(std::u16string_view name, std::shared_ptr<OidHandler> handler) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Adapter> adapter = FindAdapter(name);
    // A null handler is refused because QueryOid, SetOid and Connections call the handler without
    // testing it.
    if (!adapter || !handler)
        return false;
    adapter->oids = std::move(handler);
    return true;
}

// Null both for an unknown name and for an adapter that is not wireless.
std::shared_ptr<Radio> SimDriver::FindRadio(std::u16string_view name) const {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Adapter> adapter = FindAdapter(name);
    return adapter ? adapter->radio : nullptr;
}

void SimDriver::AddRule(const test::RequestSelector& selector, bool hold, uint32_t error) {
    std::lock_guard lock(mutex_);
    rules_.push_back({selector, hold, error});
}

// First forgets requests that ended while they were held, so they can be neither released nor
// failed. The mutex must be held, and the iterator is good only until held_ changes.
std::vector<SimDriver::Held>::iterator SimDriver::FindHeld(const test::RequestSelector& selector) {
    std::erase_if(held_, [](const Held& held) { return held.request->IsCompleted(); });
    return std::find_if(held_.begin(), held_.end(), [&](const Held& held) {
        return Matches(selector, AdapterNameOf(*held.file), KindOf(*held.request),
                       held.request->ControlCode());
    });
}

bool SimDriver::WaitForHeld(const test::RequestSelector& selector,
                            std::chrono::milliseconds timeout) {
    Lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return FindHeld(selector) != held_.end(); });
}

bool SimDriver::ReleaseHeld(const test::RequestSelector& selector) {
    Lock lock(mutex_);
    auto held = FindHeld(selector);
    if (held == held_.end())
        return false;
    // Taken off the list before Carry, which may release the lock and let other threads change
    // held_. The request is neither logged again nor matched against rules, but the file's state
    // is tested afresh: a write released after its adapter was closed gets ERROR_NOT_READY.
    Held taken = std::move(*held);
    held_.erase(held);
    Carry(lock, taken.file, taken.request);
    return true;
}

bool SimDriver::FailHeld(const test::RequestSelector& selector, uint32_t error) {
    std::lock_guard lock(mutex_);
    auto held = FindHeld(selector);
    if (held == held_.end())
        return false;
    held->request->Complete(error, {});
    held_.erase(held);
    return true;
}

std::vector<test::LoggedRequest> SimDriver::RequestLog() {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

void SimDriver::ClearRequestLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// Entries already in the log count too, so this returns at once if one matches; clear the log
// first to wait for a new request. The match function runs under the mutex and must not call back
// into the driver.
bool SimDriver::WaitForRequest(const std::function<bool(const test::LoggedRequest&)>& match,
                               std::chrono::milliseconds timeout) {
    Lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return std::any_of(log_.begin(), log_.end(), match); });
}

std::vector<test::OpenFileState> SimDriver::OpenFiles() {
    std::lock_guard lock(mutex_);
    std::vector<test::OpenFileState> states;
    for (const auto& file : files_) {
        // A file still bound to a removed adapter reports that adapter's name.
        states.push_back({file->id, file->device, AdapterNameOf(*file), file->clientApiVersion,
                          file->routingMask, file->configure, file->etherTypes});
    }
    return states;
}

}  // namespace driver
