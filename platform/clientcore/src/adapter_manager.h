// The driver's wireless adapters, in the driver's order, kept current by its plug-and-play
// messages: an arrival adds the adapter and notifies WC_NOTIFY_ADAPTER_INSERT, a removal marks it
// removed, drops it and notifies WC_NOTIFY_ADAPTER_REMOVED, each naming the adapter; media changes
// notify WC_NOTIFY_ADAPTER_STATE_CHANGE. Notifications run on the library's event thread. Safe on
// any thread.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "adapter.h"
#include "clientcore/clientcore.h"
#include "driver_channel.h"
#include "event_dispatcher.h"
#include "message_reader.h"
#include "sink_list.h"

namespace clientcore {

class ProfileManager;

class AdapterManager final : public WcAdapterManager {
public:
    AdapterManager(std::shared_ptr<EventDispatcher> events, ProfileManager& profiles);
    ~AdapterManager();

    WcStatus GetAdapterCount(int* count) override;
    WcStatus GetAdapter(int index, WcAdapter** adapter) override;
    WcStatus RegisterForEvents(uint32_t mask, WcAdapterManagerSink* sink, int reserved) override;
    WcStatus UnregisterForEvents(uint32_t mask, WcAdapterManagerSink* sink, int reserved) override;

    // Calls `call` for each present adapter, outside the manager's lock.
    void ForEachAdapter(const std::function<void(Adapter&)>& call);

private:
    void TakePnpMessage(driver::ByteView message);
    void AdapterArrived(const std::u16string& name);
    void AdapterRemoved(const std::u16string& name);
    Adapter* MakeAdapter(const driver::AdapterEntry& entry);
    void Notify(uint32_t flags, Adapter* adapter);

    std::shared_ptr<EventDispatcher> events_;
    ProfileManager& profiles_;
    SinkList<WcAdapterManagerSink> sinks_;
    const DeviceHandle device_;

    std::mutex mutex_;
    std::vector<Adapter*> adapters_;  // one reference each; guarded by mutex_

    // Last: stopped first.
    std::unique_ptr<MessageReader> reader_;
};

}  // namespace clientcore
