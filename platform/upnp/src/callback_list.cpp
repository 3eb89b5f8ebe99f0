/*
 * Holds registered callbacks and calls them one after another, without keeping its lock during a
 * call. Deliver walks a snapshot of shared entries, while RemoveEntry marks an entry as removed
 * and waits for calls still running on other threads, so the callback can be let go once Remove or
 * Clear returns.
 */
#include "upnp/callback_list.h"

#include <algorithm>

namespace upnp {
namespace {

// COM gives the same IUnknown pointer whichever interface of an object is asked, so Remove can
// match a callback that was added through another interface.
IUnknown* IdentityOf(IUnknown* object) {
    ComPtr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.PutVoid())))
        return object;
    return identity.Get();  // the pointer is only compared
}

}  // namespace

CallbackList::~CallbackList() {
    Clear();
}

HRESULT CallbackList::Add(IUnknown* callback) {
    if (!callback)
        return E_INVALIDARG;
    auto entry = std::make_shared<Entry>();
    HRESULT result = callback->QueryInterface(IID_IUPnPServiceCallback, entry->callback.PutVoid());
    if (FAILED(result))
        return result;
    entry->identity = IdentityOf(callback);
    std::lock_guard<std::mutex> lock(entries_lock_);
    entries_.push_back(std::move(entry));
    return S_OK;
}

// Entered and left with the lock held, but the lock is given up in between, so the list may have
// changed on return. That is why Clear reads the front entry anew in each round.
void CallbackList::RemoveEntry(std::unique_lock<std::mutex>& lock,
                               const std::shared_ptr<Entry>& entry) {
    entry->removed = true;
    // Erased before the wait, so that a second Remove or Clear cannot find the same entry
    // meanwhile.
    entries_.erase(std::find(entries_.begin(), entries_.end(), entry));
    // A callback that removes itself from inside its delivery does not wait for itself.
    delivered_.wait(lock, [&] {
        return entry->deliveries == 0 || entry->deliverer == std::this_thread::get_id();
    });
    ComPtr<IUPnPServiceCallback> released = std::move(entry->callback);
    // Released unlocked, since the last Release may run the callback's own code, which may call
    // this list.
    lock.unlock();
    released.Reset();
    lock.lock();
}

HRESULT CallbackList::Remove(IUnknown* callback) {
    if (!callback)
        return E_INVALIDARG;
    IUnknown* identity = IdentityOf(callback);
    std::unique_lock<std::mutex> lock(entries_lock_);
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const auto& entry) { return entry->identity == identity; });
    // A callback added twice has two entries, and one Remove takes only the first.
    if (found == entries_.end())
        return S_FALSE;
    std::shared_ptr<Entry> entry = *found;
    RemoveEntry(lock, entry);
    return S_OK;
}

void CallbackList::Clear() {
    std::unique_lock<std::mutex> lock(entries_lock_);
    while (!entries_.empty()) {
        std::shared_ptr<Entry> entry = entries_.front();
        RemoveEntry(lock, entry);
    }
}

bool CallbackList::Empty() const {
    std::lock_guard<std::mutex> lock(entries_lock_);
    return entries_.empty();
}

void CallbackList::Deliver(const std::function<void(IUPnPServiceCallback*)>& call) {
    std::unique_lock<std::mutex> lock(entries_lock_);
    const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (const std::shared_ptr<Entry>& entry : snapshot) {
        // The snapshot may still name an entry that was removed while an earlier callback ran
        // unlocked.
        if (entry->removed)
            continue;
        ++entry->deliveries;
        entry->deliverer = std::this_thread::get_id();
        IUPnPServiceCallback* callback = entry->callback.Get();
        lock.unlock();
        call(callback);
        lock.lock();
        if (--entry->deliveries == 0)
            entry->deliverer = std::thread::id();
        delivered_.notify_all();
    }
}

}  // namespace upnp
