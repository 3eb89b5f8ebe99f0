/*
 * Stands between the client library's interfaces and one wireless adapter's driver channel. Most
 * getters ask the driver through OID queries and translate the answer, while a message reader
 * passes the driver's own messages to TakeMessage, which updates the state and posts events. Once
 * the constructor is done, the shared state_ and radio_ are touched only under mutex_, and the
 * lock is dropped before events are posted or the driver is called. Posted work holds a counted
 * reference, so the adapter outlives its queued tasks. Joins end in Join; Activate also records
 * the profile name in the registry, where automatic selection finds its switch and its order.
 */
#include "adapter.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "driver/ndis_wlan.h"
#include "ip_info.h"
#include "link_records.h"
#include "profile_manager.h"
#include "registry_key.h"
#include "scan_list.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/text.h"
#include "win32/version_record.h"

namespace clientcore {
namespace {

constexpr size_t kAdapterMessageRoom = 4096;
// Data values sent with the status events: the first two go out as a pair from
// AuthenticationFailed, the other two with a successful automatic activation and with removal.
constexpr uint32_t kAuthStatusFailed = 4;
constexpr uint32_t kAuthErrorInvalidKey = 8;
constexpr uint32_t kApsActivated = 1;
constexpr uint32_t kAdapterStatusRemoved = 1;

// An authentication indication whose request flags report a pairwise or group key error.
bool IsKeyRefusal(driver::ByteView data) {
    // A short indication is turned away before its fields are read. A missing flags word reads as
    // 0, which means no key error.
    return data.size() >= driver::kAuthenticationIndicationSize &&
           driver::GetU32(data, 0) == driver::Ndis802_11StatusType_Authentication &&
           (driver::GetU32(data, 16).value_or(0) &
            driver::NDIS_802_11_AUTH_REQUEST_PAIRWISE_ERROR) != 0;
}

// The key text the station presents for a profile: the pre-shared key, or the WEP key in use.
std::string NetworkKey(const WcProfileData& data) {
    // The remainder keeps the index inside the array: if there were four keys, index 5 would pick
    // entry 1.
    if (data.encryption == WC_ENCRYPTION_WEP) {
        return Utf16ToAnsi(data.wepKeys[data.keyIndex % data.wepKeys.size()]);
    }
    // An empty result matters to Join, which lets a join without a key go on even when the driver
    // refuses the key OID.
    return data.encryption == WC_ENCRYPTION_NONE ? std::string() : Utf16ToAnsi(data.key);
}
// Seconds between 1601 and 1970, in 100 ns units, for FILETIME.
constexpr uint64_t kUnixEpochFiletime = 116444736000000000ull;

// Authentication values without a case of their own, open ones included, map to open mode.
uint32_t NdisAuthenticationMode(uint32_t authentication) {
    switch (authentication) {
    case WC_AUTH_SHARED:
        return driver::Ndis802_11AuthModeShared;
    case WC_AUTH_WPA:
        return driver::Ndis802_11AuthModeWPA;
    case WC_AUTH_WPAPSK:
        return driver::Ndis802_11AuthModeWPAPSK;
    case WC_AUTH_WPA2:
        return driver::Ndis802_11AuthModeWPA2;
    case WC_AUTH_WPA2PSK:
        return driver::Ndis802_11AuthModeWPA2PSK;
    default:
        return driver::Ndis802_11AuthModeOpen;
    }
}

// Values outside the three ciphers turn encryption off, so a new cipher needs its own case here.
uint32_t NdisEncryptionStatus(uint32_t encryption) {
    switch (encryption) {
    case WC_ENCRYPTION_WEP:
        return driver::Ndis802_11Encryption1Enabled;
    case WC_ENCRYPTION_TKIP:
        return driver::Ndis802_11Encryption2Enabled;
    case WC_ENCRYPTION_AES:
        return driver::Ndis802_11Encryption3Enabled;
    default:
        return driver::Ndis802_11EncryptionDisabled;
    }
}

// The path of the driver library loaded in this process.
std::optional<std::string> DriverLibraryPath() {
    const char* configured = getenv("KRL_DRIVER_LIBRARY");
    // RTLD_NOLOAD finds the library only if the process has already loaded it, so asking for the
    // path never loads a driver as a side effect.
    void* library =
        dlopen(configured != nullptr ? configured : "libsimdriver.so", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return std::nullopt;
    }
    link_map* map = nullptr;
    std::optional<std::string> path;
    // The name belongs to the loader's link map, so it is copied into a string before the handle
    // is closed.
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
        path = map->l_name;
    }
    // A successful dlopen adds a reference even with RTLD_NOLOAD, and this gives it back.
    dlclose(library);
    return path;
}

// Fills the caller's record with one read from the driver; `missing` when the driver does not
// answer.
template <typename Record, typename Reader>
WcStatus ReadInto(Record* out, const Reader& read, WcStatus missing = WC_STATUS_DEVICE_ERROR) {
    // The pointer is checked before the read, so a null call sends no query to the driver. When
    // the read fails, the caller's record keeps its old content.
    if (out == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::optional<Record> record = read();
    if (!record) {
        return missing;
    }
    *out = *record;
    return WC_STATUS_SUCCESS;
}

FILETIME ToFiletime(const timespec& time) {
    // One second is 10,000,000 ticks and 100 ns is one. A time 1 s and 500 ns after the start of
    // 1970 gives 116444736000000000 + 10000000 + 5 = 116444736010000005.
    const uint64_t ticks = kUnixEpochFiletime + static_cast<uint64_t>(time.tv_sec) * 10000000ull +
                           static_cast<uint64_t>(time.tv_nsec) / 100;
    // FILETIME holds the count as two 32-bit halves, low half first.
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

Adapter::Adapter(const driver::AdapterEntry& entry, AdapterChannel channel,
                 std::shared_ptr<EventDispatcher> events, ProfileManager& profiles,
                 StateListener stateChanged)
    : entry_(entry),
      channel_(std::move(channel)),
      events_(std::move(events)),
      profiles_(profiles),
      state_changed_(std::move(stateChanged)) {
    // The starting state is read before the reader exists, so no driver message can compete with
    // this unlocked write. Without an answer that says connected, state_ keeps its declared
    // initial value.
    if (channel_.QueryU32(driver::OID_GEN_MEDIA_CONNECT_STATUS) ==
        driver::NdisMediaStateConnected) {
        state_ = WC_ADAPTER_STATE_CONNECTED;
    }
    const HANDLE handle = channel_.Handle();
    // The reader is created last because its callback, TakeMessage, uses the channel, the
    // dispatcher and the state set up above.
    reader_ = std::make_unique<MessageReader>(
        handle, kAdapterMessageRoom,
        [handle](driver::Bytes& buffer, OVERLAPPED* overlapped) {
            // The byte count pointer is null because the read is overlapped: the count comes from
            // the OVERLAPPED when the read completes.
            return ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                            overlapped);
        },
        [this](driver::ByteView message) { TakeMessage(message); });
}

// The reader goes first, while the channel whose handle it reads and the members its callback uses
// still exist. Left to member destruction, the order would hang on the declarations in the header.
Adapter::~Adapter() {
    reader_.reset();
}

// Wraps one counted reference in a shared_ptr whose deleter calls Release instead of delete.
// Separate calls make unrelated shared_ptr groups, which works because each gives back just the
// one reference it took.
std::shared_ptr<Adapter> Adapter::Hold() {
    AddRef();
    return std::shared_ptr<Adapter>(this, [](Adapter* adapter) { adapter->Release(); });
}

void Adapter::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // From a count of 2, the first Release sees 2 and keeps the object, the second sees 1 and
    // deletes it.
    if (references_.fetch_sub(1) == 1) {
        delete this;
    }
}

// Removal is final: AuthenticationFailed and MediaChanged leave this state alone and Join refuses
// to start from it, so late driver messages cannot bring the adapter back.
void Adapter::MarkRemoved() {
    {
        const std::lock_guard lock(mutex_);
        state_ = WC_ADAPTER_STATE_REMOVED;
    }
    PostStatus(WC_EVENT_ADAPTER_STATUS, kAdapterStatusRemoved);
}

// Unwraps a message in layers: the envelope, the adapter event, then the indication data. Whatever
// fails to decode, or is of another type, is dropped without an event.
void Adapter::TakeMessage(driver::ByteView message) {
    const std::optional<driver::AdapterMessage> decoded = driver::DecodeAdapterMessage(message);
    if (!decoded || decoded->type != driver::ImdMsg_AdapterEvent) {
        return;
    }
    const std::optional<driver::AdapterEventRecord> event =
        driver::DecodeAdapterEvent(decoded->payload);
    if (!event) {
        return;
    }
    if (event->event == driver::GavexAdptEvt_MediaConnect) {
        MediaChanged(true);
    } else if (event->event == driver::GavexAdptEvt_MediaDisconnect) {
        MediaChanged(false);
    } else if (event->event == driver::GavexAdptEvt_MediaSpecificIndication) {
        // Key refusals and diagnostic requests arrive under the same event code, so the refusal
        // test comes first and only the rest is tried as a diagnostic request.
        if (IsKeyRefusal(event->data)) {
            AuthenticationFailed();
        } else if (const std::optional<driver::DiagnosticRequest> request =
                       driver::DecodeDiagnosticRequest(event->data)) {
            const std::string ssid(request->ssid.begin(), request->ssid.end());
            // The event type and its data are both taken from the driver's record, with the
            // network name as the extra text.
            PostStatus(request->request, request->value, AnsiToUtf16(ssid));
        }
    }
}

// Sets the state before it posts anything, so a sink that calls GetState from its event does not
// see the state from before the failure.
void Adapter::AuthenticationFailed() {
    {
        const std::lock_guard lock(mutex_);
        if (state_ == WC_ADAPTER_STATE_REMOVED) {
            return;
        }
        state_ = WC_ADAPTER_STATE_AUTH_FAILED;
    }
    PostStatus(WC_EVENT_AUTH_STATUS, kAuthStatusFailed);
    PostStatus(WC_EVENT_AUTH_ERROR, kAuthErrorInvalidKey);
    // The listener runs as a posted task, and the captured reference keeps the adapter alive until
    // it has run.
    events_->Post([self = Hold()] { self->state_changed_(*self); });
}

// Takes over from any state but removed. A disconnect that follows a key refusal therefore turns
// the failed state into plain disconnected.
void Adapter::MediaChanged(bool connected) {
    {
        const std::lock_guard lock(mutex_);
        if (state_ == WC_ADAPTER_STATE_REMOVED) {
            return;
        }
        state_ = connected ? WC_ADAPTER_STATE_CONNECTED : WC_ADAPTER_STATE_DISCONNECTED;
    }
    PostStatus(WC_EVENT_ASSOCIATE_STATUS, connected ? 1 : 0);
    PostStatus(WC_EVENT_CONNECTION_STATUS, connected ? 1 : 0);
    // The lambda uses this directly, which is valid because self holds a reference for as long as
    // the task exists.
    events_->Post([this, self = Hold(), connected] {
        state_changed_(*this);
        // Automatic selection looks for another network of the order when one is lost, unless
        // the radio has joined one meanwhile (a new activation leaves the old network first).
        int active = 0;
        // The connection is asked for again here because time may have passed since the message. A
        // query without an answer compares unequal to connected, so selection goes ahead in that
        // case too.
        if (!connected && IsAPSActive(&active) == WC_STATUS_SUCCESS && active != 0 &&
            channel_.QueryU32(driver::OID_GEN_MEDIA_CONNECT_STATUS) !=
                driver::NdisMediaStateConnected) {
            SelectAutomatically();
        }
    });
}

void Adapter::PostStatus(uint32_t type, uint32_t data, std::u16string extra) {
    // The event is built when the task runs, once per notified sink, and carries a plain pointer
    // to this adapter. The captured reference covers that pointer only during the call.
    events_->Post([this, self = Hold(), type, data, extra = std::move(extra)] {
        sinks_.Notify(type, [&](WcAdapterStatusSink* sink) {
            sink->OnAdapterStatusEvent(WcAdapterStatusEvent{type, data, extra, this});
        });
    });
}

// ---- WcAdapter ----

WcStatus Adapter::GetName(std::u16string* name) {
    if (name == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *name = entry_.name;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetMacAddress(WuMacAddress* mac) {
    if (mac == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *mac = WuMacAddress(entry_.mac);
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetState(uint32_t* state) {
    if (state == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    *state = state_;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetIpInfo(WcIpInfo** info) {
    if (info == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *info = nullptr;
    // A simulated adapter stands for no Linux interface: it has no IP information.
    const std::optional<driver::Bytes> named = channel_.Query(driver::OID_VENDOR_LINUX_INTERFACE);
    if (!named) {
        return WC_STATUS_NOT_SUPPORTED;
    }
    // The answer is an interface name, a zero byte and a second text: wlan0, zero, abc splits into
    // wlan0 and abc. Without the zero the two cannot be told apart, so the answer is refused. A
    // zero at the very end leaves the second text empty.
    const auto zero = std::find(named->begin(), named->end(), 0);
    if (zero == named->end()) {
        return WC_STATUS_DEVICE_ERROR;
    }
    const std::optional<InterfaceAddresses> addresses = ReadInterfaceAddresses(
        std::string(named->begin(), zero), std::string(zero + 1, named->end()));
    if (!addresses) {
        return WC_STATUS_NOT_FOUND;
    }
    *info = new IpInfo(*addresses);
    // No pointer to the new object is kept here, so it is the caller's to give up.
    return WC_STATUS_SUCCESS;
}

// The adapter is its own configuration object, and GetAdapterDriver does the same. No reference is
// added, so the pointer holds only while the adapter is kept alive by other means.
WcStatus Adapter::GetAdapterConfig(WcAdapterConfig** config, int /*reserved*/) {
    if (config == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *config = this;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetAdapterDriver(WcAdapterDriver** driver, int /*reserved*/) {
    if (driver == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *driver = this;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::SetZeroConfigEnabled(int enabled) {
    // Setters in this class open the key with true and getters with false.
    const RegistryKey key(HKEY_LOCAL_MACHINE, AdapterConfigPath(entry_.name), true);
    return key.SetDword(u"ZeroConfig", enabled != 0 ? 1 : 0) ? WC_STATUS_SUCCESS
                                                             : STORAGE_ERROR_WRITE;
}

WcStatus Adapter::RegisterStatusEvents(uint32_t mask, WcAdapterStatusSink* sink, int /*reserved*/) {
    if (sink == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    return sinks_.Register(sink, mask) ? WC_STATUS_SUCCESS : WC_STATUS_FAILURE;
}

WcStatus Adapter::UnregisterStatusEvents(WcAdapterStatusSink* sink, int /*reserved*/) {
    return sinks_.Unregister(sink) ? WC_STATUS_SUCCESS : WC_STATUS_NOT_FOUND;
}

WcStatus Adapter::SetActiveSupplicant(uint32_t type) {
    if (type > 2) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // This value sits under the common settings path and not the adapter's own, so adapters share
    // one setting.
    const RegistryKey settings(HKEY_LOCAL_MACHINE, kSettingsPath, true);
    return settings.SetDword(u"ActiveSuppType", type) ? WC_STATUS_SUCCESS : STORAGE_ERROR_WRITE;
}

WcStatus Adapter::SetDiagnosticChannel(int enable, const std::u16string& profileName, int seconds) {
    if (enable == 0) {
        return channel_.Set(driver::OID_802_11_DISASSOCIATE, {}) ? WC_STATUS_SUCCESS
                                                                 : WC_STATUS_DEVICE_ERROR;
    }
    if (seconds < 1) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // Calls Join and not Activate, so a diagnostic connection leaves the recorded active profile
    // name as it was.
    const std::optional<WcProfileData> data = profiles_.DataByName(profileName);
    return data ? Join(*data) : WC_STATUS_NOT_FOUND;
}

// Reports the radio switch and not the connection: 0 while the radio is on, 1 in any other radio
// state.
uint32_t Adapter::GetStatusValue() {
    const std::lock_guard lock(mutex_);
    return radio_ != WC_RADIO_ON ? 1u : 0u;
}

// ---- WcAdapterDriver ----

WcStatus Adapter::GetDriverFilePath(std::u16string* path) {
    const std::optional<std::string> found = DriverLibraryPath();
    if (path == nullptr || !found) {
        return WC_STATUS_NOT_FOUND;
    }
    *path = Utf8ToUtf16(*found);
    return WC_STATUS_SUCCESS;
}

// Each output is optional, so a caller may pass null for the times it does not need.
WcStatus Adapter::GetDriverFileTimes(FILETIME* created, FILETIME* modified, FILETIME* accessed) {
    const std::optional<std::string> found = DriverLibraryPath();
    struct stat info {};
    if (!found || stat(found->c_str(), &info) != 0) {
        return WC_STATUS_NOT_FOUND;
    }
    // Linux keeps no creation time: the status change time stands for it.
    if (created != nullptr) {
        *created = ToFiletime(info.st_ctim);
    }
    if (modified != nullptr) {
        *modified = ToFiletime(info.st_mtim);
    }
    if (accessed != nullptr) {
        *accessed = ToFiletime(info.st_atim);
    }
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetDriverFileVersionStr(std::u16string* version) {
    std::u16string path;
    if (version == nullptr || GetDriverFilePath(&path) != WC_STATUS_SUCCESS) {
        return WC_STATUS_NOT_FOUND;
    }
    KrlVersionRecord record{};
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueW points fixed into record, so it is valid only as long as record. Each 32-bit
    // half holds two numbers, high word first: 0x00010002 and 0x00030004 print as 1.2.3.4.
    if (!GetFileVersionInfoW(path.c_str(), 0, sizeof record, &record) ||
        !VerQueryValueW(&record, u"\\", reinterpret_cast<LPVOID*>(&fixed), &length)) {
        return WC_STATUS_NOT_FOUND;
    }
    *version =
        FormatWide(u"%u.%u.%u.%u", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
                   fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
    return WC_STATUS_SUCCESS;
}

uint32_t Adapter::QueryDriverValue() {
    const std::optional<driver::Bytes> answer =
        channel_.Query(driver::OID_VENDOR_DRIVER_IDENTIFICATION);
    if (!answer || answer->size() < 2) {
        return 0;  // a foreign driver
    }
    // The identifier is little-endian: bytes 0x34 and 0x12 give 0x1234. GetDeviceInfo hands out
    // the same value as the vendor id, where 0 again stands for a foreign driver.
    return static_cast<uint32_t>((*answer)[0] | ((*answer)[1] << 8));
}

WcStatus Adapter::GetSerialNumber(std::u16string* serial) {
    if (serial == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // Two uppercase digits per byte with no separators, so a byte of 0x0A adds 0A.
    serial->clear();
    for (const uint8_t byte : entry_.mac) {
        *serial += FormatWide(u"%02X", byte);
    }
    return WC_STATUS_SUCCESS;
}

// The output is written only on success. GetRadioSample relies on this: it ignores the result and
// its name then stays empty.
WcStatus Adapter::GetSSID(std::u16string* ssid) {
    const std::optional<driver::Bytes> record = channel_.Query(driver::OID_802_11_SSID);
    const std::optional<driver::Bytes> bytes = record ? driver::DecodeSsid(*record) : std::nullopt;
    if (ssid == nullptr || !bytes) {
        return WC_STATUS_DEVICE_ERROR;
    }
    *ssid = AnsiToUtf16(std::string(bytes->begin(), bytes->end()));
    return WC_STATUS_SUCCESS;
}

// Only asks for the scan. The results are fetched separately, through GetBssidList or ScanList.
WcStatus Adapter::RefreshBSSISList() {
    return channel_.Set(driver::OID_802_11_BSSID_LIST_SCAN, {}) ? WC_STATUS_SUCCESS
                                                                : WC_STATUS_DEVICE_ERROR;
}

// Each driver answer is optional. One that is missing leaves its field at zero, and the call still
// succeeds.
WcStatus Adapter::GetDeviceInfo(WcDeviceInfo* info) {
    if (info == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *info = WcDeviceInfo{};
    const std::optional<driver::Bytes> types =
        channel_.Query(driver::OID_802_11_NETWORK_TYPES_SUPPORTED);
    if (types) {
        const uint32_t count = driver::GetU32(*types, 0).value_or(0);
        for (uint32_t i = 0; i < count; ++i) {
            // The list is a 32-bit count followed by 32-bit entries, so entry 2 is at offset 12. A
            // count larger than the data ends the loop at the first entry that cannot be read.
            const std::optional<uint32_t> type = driver::GetU32(*types, 4 + size_t{i} * 4);
            if (!type) {
                break;
            }
            // Bit 2 marks the 5 GHz OFDM type and bit 1 any other type, so a driver that lists
            // both kinds gives 3.
            info->bands |= *type == driver::Ndis802_11OFDM5 ? 2u : 1u;
        }
    }
    const std::optional<driver::Bytes> capability = channel_.Query(driver::OID_802_11_CAPABILITY);
    if (capability) {
        const uint32_t pairs = driver::GetU32(*capability, 12).value_or(0);
        for (uint32_t i = 0; i < pairs; ++i) {
            // The pair count is at offset 12 and the pairs start at 16, eight bytes each, so pair
            // 1 is at 24. Only the first half of a pair, the authentication mode, is used.
            const std::optional<uint32_t> mode = driver::GetU32(*capability, 16 + size_t{i} * 8);
            // Shifting a 32-bit value by more than 31 is undefined, so such a mode ends the loop.
            if (!mode || *mode > 31) {
                break;
            }
            // One bit per mode: modes 0 and 4 together give 0x11.
            info->securityMask |= 1u << *mode;
        }
    }
    info->ht = channel_.QueryU32(driver::OID_VENDOR_HT_CAPABILITY).value_or(0) != 0 ? 1 : 0;
    info->vendorId = static_cast<uint16_t>(QueryDriverValue());
    info->mac = entry_.mac;
    return WC_STATUS_SUCCESS;
}

// An answer below the fixed record size counts as none. GetCountry depends on that, as it takes
// the first two bytes without a size check of its own.
std::optional<driver::Bytes> Adapter::Regulatory() const {
    std::optional<driver::Bytes> answer = channel_.Query(driver::OID_VENDOR_REGULATORY);
    if (!answer || answer->size() < driver::kRegulatorySize) {
        return std::nullopt;
    }
    return answer;
}

WcStatus Adapter::GetCountry(std::u16string* country) {
    return ReadInto(
        country,
        [this]() -> std::optional<std::u16string> {
            const std::optional<driver::Bytes> regulatory = Regulatory();
            if (!regulatory) {
                return std::nullopt;
            }
            return AnsiToUtf16(std::string(regulatory->begin(), regulatory->begin() + 2));
        },
        WC_STATUS_NOT_SUPPORTED);
}

WcStatus Adapter::GetRegulatoryDomain(uint32_t* domain) {
    return ReadInto(
        domain,
        [this]() -> std::optional<uint32_t> {
            const std::optional<driver::Bytes> regulatory = Regulatory();
            // The domain number is the 32-bit value at offset 4, after the country letters that
            // GetCountry reads.
            return regulatory ? driver::GetU32(*regulatory, 4) : std::nullopt;
        },
        WC_STATUS_NOT_SUPPORTED);
}

// Hands out the driver's own NDIS mode number, not one of the WC_AUTH values that profiles use.
WcStatus Adapter::GetAuthAlgorithm(uint32_t* algorithm) {
    const std::optional<uint32_t> mode = channel_.QueryU32(driver::OID_802_11_AUTHENTICATION_MODE);
    if (algorithm == nullptr || !mode) {
        return WC_STATUS_DEVICE_ERROR;
    }
    *algorithm = *mode;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetRadioState(int32_t* state) {
    if (state == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    *state = radio_;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::SetRadioState(int32_t state) {
    // The library's software switch: off leaves the network and refuses activation until on.
    if (state != WC_RADIO_ON && state != WC_RADIO_SW_DISABLED) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    {
        // The switch is set before the disassociation, so a Join that begins in between is already
        // refused. Switching on only lifts that refusal and joins nothing.
        const std::lock_guard lock(mutex_);
        radio_ = state;
    }
    if (state == WC_RADIO_SW_DISABLED && !channel_.Set(driver::OID_802_11_DISASSOCIATE, {})) {
        return WC_STATUS_DEVICE_ERROR;
    }
    return WC_STATUS_SUCCESS;
}

// Any answer to the OID counts as support, even 0. Whether the value is non-zero is what
// GetRadioSample reports.
WcStatus Adapter::GetQosSupport() {
    return channel_.QueryU32(driver::OID_VENDOR_QOS) ? WC_STATUS_SUCCESS : WC_STATUS_NOT_SUPPORTED;
}

uint32_t Adapter::SignalStrength(int32_t rssi) {
    constexpr int32_t kBarFloors[] = {-55, -66, -77, -88};  // 4, 3, 2 and 1 bars from these
    // The floors must stay in descending order, since the first one reached decides. For -70, the
    // floors -55 and -66 fail and -77 at index 2 holds, which gives 4 - 2 = 2 bars.
    for (size_t i = 0; i < std::size(kBarFloors); ++i) {
        if (rssi >= kBarFloors[i]) {
            return static_cast<uint32_t>(4 - i);
        }
    }
    return 0;
}

WcStatus Adapter::GetRadioSample(WcRadioSample* sample) {
    if (sample == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *sample = WcRadioSample{};
    const std::optional<driver::Bytes> bssid = channel_.Query(driver::OID_802_11_BSSID);
    const std::optional<uint32_t> rssi = channel_.QueryU32(driver::OID_802_11_RSSI);
    // Both a six-byte address and a signal value are needed; otherwise the connection fields below
    // stay zero.
    sample->associated = bssid && bssid->size() == 6 && rssi;
    if (sample->associated) {
        std::copy(bssid->begin(), bssid->end(), sample->bssid.begin());
        // The signed level travels as an unsigned word: 0xFFFFFFC4 becomes -60.
        sample->rssi = static_cast<int32_t>(*rssi);
        GetSSID(&sample->ssid);
        // The channel comes from the scan list entry with the same address. If the network is not
        // listed, the channel stays 0.
        for (const ScanEntry& entry : ScanList()) {
            if (entry.bssid == sample->bssid) {
                sample->channel = entry.channel;
            }
        }
        sample->frequencyMhz =
            driver::ChannelFrequencyMhz(static_cast<uint8_t>(sample->channel)).value_or(0);
        // Link speed in 100 bit/s, the receive rate in 500 kbit/s.
        sample->txRateKbps = channel_.QueryU32(driver::OID_GEN_LINK_SPEED).value_or(0) / 10;
        // Both rates come out in kbit/s: a link speed of 540000 divided by 10 and a receive rate
        // of 108 times 500 each give 54000.
        sample->rxRateKbps = channel_.QueryU32(driver::OID_VENDOR_RECEIVE_RATE).value_or(0) * 500;
        sample->qos = channel_.QueryU32(driver::OID_VENDOR_QOS).value_or(0) != 0 ? 1 : 0;
    }
    // From here on the fields are filled whether or not the adapter is associated.
    sample->noiseFloor =
        static_cast<int32_t>(channel_.QueryU32(driver::OID_VENDOR_NOISE_FLOOR).value_or(0));
    // The fallback 1 is not the IBSS value, so a driver that gives no answer counts as
    // infrastructure.
    sample->infrastructure =
        channel_.QueryU32(driver::OID_802_11_INFRASTRUCTURE_MODE).value_or(1) ==
                driver::Ndis802_11IBSS
            ? 0
            : 1;
    sample->authentication = channel_.QueryU32(driver::OID_802_11_AUTHENTICATION_MODE).value_or(0);
    sample->encryption = channel_.QueryU32(driver::OID_802_11_ENCRYPTION_STATUS).value_or(0);
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetBssidList(std::vector<WcBSSID>* list) {
    const std::optional<driver::Bytes> answer = channel_.Query(driver::OID_802_11_BSSID_LIST);
    if (list == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    if (!answer) {
        return WC_STATUS_DEVICE_ERROR;
    }
    // The caller's list is cleared only once the driver has answered, so a failed call leaves it
    // untouched.
    list->clear();
    for (const ScanEntry& entry : DecodeScanList(*answer)) {
        list->push_back(ToBssid(entry));
    }
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetStatistics(WcDriverStatistics* statistics) {
    // ReadStatistics gets a query function in place of the channel, and ReadInto turns an empty
    // result into a device error.
    return ReadInto(statistics, [this] {
        return ReadStatistics([this](uint32_t oid) { return channel_.Query(oid); });
    });
}

WcStatus Adapter::GetStatisticsData2(WcDriverStatisticData2* data) {
    return ReadInto(data, [this] {
        return ReadStatisticsData2([this](uint32_t oid) { return channel_.Query(oid); });
    });
}

// A driver that does not answer looks the same here as an empty list. GetBssidList is the call
// that tells the two apart.
std::vector<ScanEntry> Adapter::ScanList() const {
    const std::optional<driver::Bytes> list = channel_.Query(driver::OID_802_11_BSSID_LIST);
    return list ? DecodeScanList(*list) : std::vector<ScanEntry>{};
}

// ---- WcAdapterConfig ----

WcStatus Adapter::IsAPSActive(int* active) {
    if (active == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // A missing value counts as off, so automatic selection has to be switched on explicitly.
    const RegistryKey key(HKEY_LOCAL_MACHINE, AdapterConfigPath(entry_.name), false);
    *active = key.Dword(u"APSActive").value_or(0) != 0 ? 1 : 0;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::EnableAPS(int enable) {
    const RegistryKey key(HKEY_LOCAL_MACHINE, AdapterConfigPath(entry_.name), true);
    // The switch is stored before any selection starts, and a failed write stops here. Later the
    // result tells only that the switch was stored, not whether a network was joined.
    if (!key.SetDword(u"APSActive", enable != 0 ? 1 : 0)) {
        return STORAGE_ERROR_WRITE;
    }
    if (enable != 0) {
        SelectAutomatically();
    }
    return WC_STATUS_SUCCESS;
}

void Adapter::SelectAutomatically() {
    // A fresh scan, then the first profile of the order whose network is in reach.
    channel_.Set(driver::OID_802_11_BSSID_LIST_SCAN, {});
    const std::vector<ScanEntry> inReach = ScanList();
    for (const std::u16string& name : ApsOrder()) {
        const std::optional<WcProfileData> data = profiles_.DataByName(name);
        // Skips names without a profile, ad hoc profiles and profiles without a network name.
        // CheckAutoSelectable applies the same rule to profiles, so the two must change together.
        if (!data || data->networkType == 0 || data->ssids[0].empty()) {
            continue;
        }
        const std::string ssid = Utf16ToAnsi(data->ssids[0]);
        // Names are compared byte for byte after conversion, so upper and lower case differ.
        const bool found = std::any_of(inReach.begin(), inReach.end(), [&](const ScanEntry& e) {
            return e.ssid == driver::Bytes(ssid.begin(), ssid.end());
        });
        // A profile that cannot be activated does not end the search: the next one in the order is
        // tried. Success means that the driver took the settings, while the connection itself is
        // reported through MediaChanged.
        if (found && Activate(*data) == WC_STATUS_SUCCESS) {
            PostStatus(WC_EVENT_APS_STATUS, kApsActivated);
            return;
        }
    }
}

WcStatus Adapter::GetActiveProfileName(std::u16string* name) {
    if (name == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const RegistryKey key(HKEY_LOCAL_MACHINE, AdapterConfigPath(entry_.name), false);
    const std::optional<std::u16string> active = key.Text(u"ActiveProfile");
    // An empty stored name counts as no active profile.
    if (!active || active->empty()) {
        return WC_STATUS_NOT_FOUND;
    }
    *name = *active;
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::SetActiveProfile(WcProfile* profile, int mode) {
    WcProfileData data;
    if (profile == nullptr || profile->GetData(&data) != WC_STATUS_SUCCESS) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    (void)mode;  // manual login and reauthentication join the same way
    return Activate(data);
}

WcStatus Adapter::SetActiveProfile(const std::u16string& name, int mode) {
    const std::optional<WcProfileData> data = profiles_.DataByName(name);
    if (!data) {
        return WC_STATUS_NOT_FOUND;
    }
    (void)mode;
    return Activate(*data);
}

// The name is recorded only after the driver has accepted the join, so a refused profile does not
// replace the earlier one. If the write fails, the error is returned but the join stays in force.
WcStatus Adapter::Activate(const WcProfileData& data) {
    const WcStatus joined = Join(data);
    if (joined != WC_STATUS_SUCCESS) {
        return joined;
    }
    const RegistryKey config(HKEY_LOCAL_MACHINE, AdapterConfigPath(entry_.name), true);
    return config.SetText(u"ActiveProfile", data.name) ? WC_STATUS_SUCCESS : STORAGE_ERROR_WRITE;
}

WcStatus Adapter::Join(const WcProfileData& data) {
    {
        // The lock covers only this check and not the driver calls below. A fresh attempt clears
        // an earlier key refusal without posting an event.
        const std::lock_guard lock(mutex_);
        if (radio_ != WC_RADIO_ON || state_ == WC_ADAPTER_STATE_REMOVED) {
            return WC_STATUS_DEVICE_ERROR;
        }
        if (state_ == WC_ADAPTER_STATE_AUTH_FAILED) {
            state_ = WC_ADAPTER_STATE_DISCONNECTED;
        }
    }
    const std::string ssid = Utf16ToAnsi(data.ssids[0]);
    // A key goes to the driver only, never to a trace, and its copies are wiped. Without one a
    // foreign driver, which has no key OID, still joins open networks.
    std::string key = NetworkKey(data);
    driver::Bytes keyBytes(key.begin(), key.end());
    // An empty key is sent as well. Only when there is a key does a refusal of this OID stop the
    // join.
    const bool keyed = channel_.Set(driver::OID_VENDOR_NETWORK_KEY, keyBytes) || key.empty();
    std::fill(key.begin(), key.end(), '\0');
    std::fill(keyBytes.begin(), keyBytes.end(), 0);
    // The chain stops at the first refusal, and settings already made stay in the driver. The SSID
    // must come last, because setting it is what makes an NDIS wireless driver start to associate,
    // with the mode, authentication and encryption set before.
    const bool accepted =
        keyed &&
        channel_.SetU32(
            driver::OID_802_11_INFRASTRUCTURE_MODE,
            data.networkType == 0 ? driver::Ndis802_11IBSS : driver::Ndis802_11Infrastructure) &&
        channel_.SetU32(driver::OID_802_11_AUTHENTICATION_MODE,
                        NdisAuthenticationMode(data.authentication)) &&
        channel_.SetU32(driver::OID_802_11_ENCRYPTION_STATUS,
                        NdisEncryptionStatus(data.encryption)) &&
        channel_.Set(driver::OID_802_11_SSID,
                     driver::EncodeSsid(driver::ByteView(
                         reinterpret_cast<const uint8_t*>(ssid.data()), ssid.size())));
    return accepted ? WC_STATUS_SUCCESS : WC_STATUS_DEVICE_ERROR;
}

WcStatus Adapter::ClearCachedCredentials(WcProfile* profile) {
    // The library keeps no credentials beside the profile record.
    return profile != nullptr ? WC_STATUS_SUCCESS : WC_STATUS_INVALID_PARAMETER;
}

// A null or unreadable profile is reported as disabled, since any result but success from
// CheckAutoSelectable counts as such.
WcStatus Adapter::GetProfileDisableStatus(WcProfile* profile, int* disabled) {
    if (disabled == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *disabled = CheckAutoSelectable(profile) == WC_STATUS_SUCCESS ? 0 : 1;
    return WC_STATUS_SUCCESS;
}

// A missing value gives an empty order, so the count is 0 and automatic selection has nothing to
// try.
std::vector<std::u16string> Adapter::ApsOrder() const {
    const RegistryKey key(HKEY_LOCAL_MACHINE, AdapterConfigPath(entry_.name), false);
    return key.MultiText(u"APSOrder").value_or(std::vector<std::u16string>{});
}

WcStatus Adapter::GetAPSProfileCount(int* count) {
    if (count == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *count = static_cast<int>(ApsOrder().size());
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::GetAPSProfileName(int index, std::u16string* name) {
    const std::vector<std::u16string> order = ApsOrder();
    // Callers can count up from 0 until this result ends the list. A null name gets the same
    // result.
    if (name == nullptr || index < 0 || static_cast<size_t>(index) >= order.size()) {
        return WC_STATUS_NO_MORE_ITEMS;
    }
    *name = order[static_cast<size_t>(index)];
    return WC_STATUS_SUCCESS;
}

WcStatus Adapter::CheckAutoSelectable(WcProfile* profile) {
    WcProfileData data;
    if (profile == nullptr || profile->GetData(&data) != WC_STATUS_SUCCESS) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // Automatic selection joins infrastructure networks that the profile names.
    return data.networkType != 0 && !data.ssids[0].empty() ? WC_STATUS_SUCCESS
                                                           : WC_STATUS_NOT_SUPPORTED;
}

WcStatus Adapter::SetAPSOrder(WcProfile* const* profiles, int count) {
    // A null array is allowed with a count of 0, which stores an empty order.
    if (count < 0 || (count > 0 && profiles == nullptr)) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        // All names are gathered before the key is opened, so one bad profile leaves the stored
        // order as it was.
        if (profiles[i] == nullptr || profiles[i]->GetName(&name) != WC_STATUS_SUCCESS) {
            return WC_STATUS_INVALID_PARAMETER;
        }
        names.push_back(name);
    }
    // The order is kept as names, not profiles, so SelectAutomatically passes over an entry whose
    // profile has since been renamed or deleted. Ad hoc profiles are stored too and are skipped
    // only at selection.
    const RegistryKey key(HKEY_LOCAL_MACHINE, AdapterConfigPath(entry_.name), true);
    return key.SetMultiText(u"APSOrder", names) ? WC_STATUS_SUCCESS : STORAGE_ERROR_WRITE;
}

}  // namespace clientcore
