/*
 * Builds the adapter list from the driver's enumeration, then lets a message reader change it as
 * adapters come and go. A plug-and-play message is decoded in TakePnpMessage and goes to
 * AdapterArrived or AdapterRemoved, which change the list under the lock and post the notification
 * to the event thread. The list owns one reference to each adapter; code that uses an adapter
 * outside the lock takes another reference first. The reader starts after the first enumeration
 * and stops before the list is released.
 */
#include "adapter_manager.h"

#include <algorithm>

#include "win32/device_io.h"

namespace clientcore {

// Adapters found here are listed without an insert notification; that is posted just for later
// arrivals. An adapter whose channel does not open is left out.
AdapterManager::AdapterManager(std::shared_ptr<EventDispatcher> events, ProfileManager& profiles)
    : events_(std::move(events)), profiles_(profiles), device_(OpenDriverDevice()) {
    if (!device_.IsOpen()) {
        return;  // no driver: no adapters
    }
    for (const driver::AdapterEntry& entry : EnumerateAdapters(device_.Get())) {
        if (Adapter* adapter = MakeAdapter(entry)) {
            adapters_.push_back(adapter);
        }
    }
    // The reader's request uses the bare handle, which stays valid because device_ is declared
    // before reader_ and so outlives it.
    const HANDLE device = device_.Get();
    reader_ = std::make_unique<MessageReader>(
        device, driver::kPnpReadBufferSize,
        [device](driver::Bytes& buffer, OVERLAPPED* overlapped) {
            return DeviceIoControl(device, driver::IOCTL_GAVEX_READ_PNP_EVENT, nullptr, 0,
                                   buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                                   overlapped);
        },
        [this](driver::ByteView message) { TakePnpMessage(message); });
}

AdapterManager::~AdapterManager() {
    // The reader goes first, so that no plug-and-play message can change the list while its
    // references are released.
    reader_.reset();
    for (Adapter* adapter : adapters_) {
        adapter->Release();
    }
}

// The new adapter starts with one reference, which passes to the caller: it must list the adapter
// or release it. Null means a wired adapter or a channel that would not open.
Adapter* AdapterManager::MakeAdapter(const driver::AdapterEntry& entry) {
    if (entry.wireless == 0) {
        return nullptr;  // a wireless client: wired adapters are not its own
    }
    std::optional<AdapterChannel> channel = AdapterChannel::Open(entry.name);
    if (!channel) {
        return nullptr;
    }
    return new Adapter(entry, std::move(*channel), events_, profiles_, [this](Adapter& adapter) {
        Notify(WC_NOTIFY_ADAPTER_STATE_CHANGE, &adapter);
    });
}

void AdapterManager::TakePnpMessage(driver::ByteView message) {
    const std::optional<driver::MessageHeader> header = driver::DecodeMessageHeader(message);
    const std::optional<std::u16string> name = driver::DecodePnpAdapterName(message);
    if (!header || !name) {
        return;
    }
    if (header->type == driver::ImdPnpEvt_AdapterAdded) {
        AdapterArrived(*name);
    } else if (header->type == driver::ImdPnpEvt_AdapterRemoved) {
        AdapterRemoved(*name);
    }
}

// The message carries just the name, so the driver is enumerated again for the full entry. The
// adapter is built before the lock is taken, because opening its channel means driver requests
// that would hold up every other caller.
void AdapterManager::AdapterArrived(const std::u16string& name) {
    std::optional<driver::AdapterEntry> arrived;
    for (const driver::AdapterEntry& entry : EnumerateAdapters(device_.Get())) {
        if (entry.name == name) {
            arrived = entry;
        }
    }
    Adapter* adapter = arrived ? MakeAdapter(*arrived) : nullptr;
    if (adapter == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        // An adapter can be announced when it is already listed; the second object is then
        // released and no notification is posted.
        const bool known = std::any_of(adapters_.begin(), adapters_.end(),
                                       [&](Adapter* present) { return present->Name() == name; });
        if (known) {
            adapter->Release();
            return;
        }
        adapters_.push_back(adapter);
    }
    events_->Post([this, held = adapter->Hold()] { Notify(WC_NOTIFY_ADAPTER_INSERT, held.get()); });
}

void AdapterManager::AdapterRemoved(const std::u16string& name) {
    Adapter* removed = nullptr;
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(adapters_.begin(), adapters_.end(),
                                        [&](Adapter* present) { return present->Name() == name; });
        if (found == adapters_.end()) {
            return;
        }
        // Erasing the pointer does not release it: the list's reference now belongs to this
        // function, which gives it up at the end.
        removed = *found;
        adapters_.erase(found);
    }
    // Marked before the notification is posted, so a sink that asks for the state finds the
    // adapter removed. The posted event has its own reference and keeps the adapter alive until it
    // has run.
    removed->MarkRemoved();
    events_->Post(
        [this, held = removed->Hold()] { Notify(WC_NOTIFY_ADAPTER_REMOVED, held.get()); });
    removed->Release();  // the list's reference
}

void AdapterManager::Notify(uint32_t flags, Adapter* adapter) {
    sinks_.Notify(flags, [&](WcAdapterManagerSink* sink) { sink->OnNotify(flags, adapter); });
}

void AdapterManager::ForEachAdapter(const std::function<void(Adapter&)>& call) {
    std::vector<Adapter*> present;
    {
        // References are taken under the same lock as the copy, so a removal during the walk
        // cannot destroy an adapter still to be visited. The calls run unlocked, as the mutex is
        // not recursive and a call may come back to the manager.
        const std::lock_guard lock(mutex_);
        present = adapters_;
        for (Adapter* adapter : present) {
            adapter->AddRef();
        }
    }
    for (Adapter* adapter : present) {
        call(*adapter);
        adapter->Release();
    }
}

WcStatus AdapterManager::GetAdapterCount(int* count) {
    if (count == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    *count = static_cast<int>(adapters_.size());
    return WC_STATUS_SUCCESS;
}

// The caller owns the reference it gets and must release it. An index is good just for the moment:
// of three adapters, removing index 0 moves the old index 1 to 0, so a count read earlier can lead
// to WC_STATUS_NOT_FOUND.
WcStatus AdapterManager::GetAdapter(int index, WcAdapter** adapter) {
    if (adapter == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *adapter = nullptr;
    const std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= adapters_.size()) {
        return WC_STATUS_NOT_FOUND;
    }
    Adapter* found = adapters_[static_cast<size_t>(index)];
    found->AddRef();
    *adapter = found;
    return WC_STATUS_SUCCESS;
}

WcStatus AdapterManager::RegisterForEvents(uint32_t mask, WcAdapterManagerSink* sink,
                                           int /*reserved*/) {
    if (sink == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    return sinks_.Register(sink, mask) ? WC_STATUS_SUCCESS : WC_STATUS_FAILURE;
}

WcStatus AdapterManager::UnregisterForEvents(uint32_t /*mask*/, WcAdapterManagerSink* sink,
                                             int /*reserved*/) {
    return sinks_.Unregister(sink) ? WC_STATUS_SUCCESS : WC_STATUS_NOT_FOUND;
}

}  // namespace clientcore
