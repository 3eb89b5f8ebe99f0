// The callbacks registered with one service, shared by the control point and its scripted fake.
// Deliver calls every callback without holding the list's lock; Remove waits until no delivery
// to that callback is in progress, except on the thread that is delivering to it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "upnp/upnp.h"

namespace upnp {

class CallbackList {
public:
    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;
    ~CallbackList();

    // Queries `callback` for IUPnPServiceCallback and keeps a reference. E_INVALIDARG for null,
    // E_NOINTERFACE when it is no callback.
    HRESULT Add(IUnknown* callback);
    // S_OK once it is gone, S_FALSE when it was not in the list.
    HRESULT Remove(IUnknown* callback);
    // Removes every callback (waiting as Remove does).
    void Clear();
    bool Empty() const;
    // Calls `call` for each callback in the order they were added.
    void Deliver(const std::function<void(IUPnPServiceCallback*)>& call);

private:
    struct Entry {
        ComPtr<IUPnPServiceCallback> callback;
        IUnknown* identity = nullptr;  // the callback's IUnknown, for Remove
        int deliveries = 0;
        std::thread::id deliverer;
        bool removed = false;
    };
    void RemoveEntry(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Entry>& entry);

    mutable std::mutex entries_lock_;
    std::condition_variable delivered_;
    std::vector<std::shared_ptr<Entry>> entries_;  // guarded by entries_lock_
};

}  // namespace upnp
