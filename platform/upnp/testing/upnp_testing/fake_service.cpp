/*
 * Plays a UPnP service whose answers the test scripts. InvokeAction looks up a handler by action
 * name and turns its answers into out-arguments. Events go through a queue to a single event
 * thread, and the firing call waits until they are delivered. script_lock_ guards the script and
 * the call log and queue_lock_ the queue; neither is held while handlers or callbacks run, so
 * these may call the fake again, except to fire events from the event thread.
 */
#include "upnp_testing/fake_service.h"

#include <future>

#include "upnp/variant_arguments.h"

namespace upnptest {

// The thread starts running at once. It is the last member declared, so the queue, mutex and flag
// that EventLoop uses already exist.
FakeService::FakeService(std::u16string id, std::u16string type)
    : id_(std::move(id)), type_(std::move(type)), event_thread_([this] { EventLoop(); }) {}

FakeService::~FakeService() {
    callbacks_.Clear();
    {
        std::lock_guard<std::mutex> lock(queue_lock_);
        stopping_ = true;
    }
    queue_changed_.notify_all();
    // A thread cannot join itself, which is why the last release must not happen in a callback.
    event_thread_.join();
}

void FakeService::EventLoop() {
    std::unique_lock<std::mutex> lock(queue_lock_);
    for (;;) {
        queue_changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // An empty queue after the wait means that the fake is stopping. Work still queued at that
        // time runs first, so nobody is left waiting for it.
        if (queue_.empty())
            return;
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        // The work runs unlocked, so that other threads can queue more meanwhile.
        lock.unlock();
        work();
        lock.lock();
    }
}

// Must not be called on the event thread, which would then wait for work that only it can run.
// That covers FireEvent, FireServiceDied and an AddCallback with initial events.
void FakeService::OnEventThread(std::function<void()> work) {
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    {
        std::lock_guard<std::mutex> lock(queue_lock_);
        // std::function needs a copyable target and packaged_task can only be moved, so the queue
        // refers to the local task. The wait below keeps this frame in place while the work runs.
        queue_.emplace_back([&task] { task(); });
    }
    queue_changed_.notify_all();
    // Unlike get, wait does not rethrow, so an exception from the work is dropped here.
    done.wait();
}

HRESULT FakeService::QueryStateVariable(BSTR, VARIANT* value) {
    if (value)
        VariantInit(value);
    return E_NOTIMPL;
}

HRESULT FakeService::InvokeAction(BSTR action, VARIANT in, VARIANT* out, VARIANT* result) {
    if (!out || !result)
        return E_POINTER;
    // MakeOutArguments clears `out` before filling it, so it must hold a valid VARIANT by then.
    // `result` stays VT_EMPTY on every path.
    VariantInit(out);
    VariantInit(result);
    const std::u16string name(action ? action : u"", SysStringLen(action));
    std::vector<ComVariant> arguments;
    HRESULT read = upnp::ReadInArguments(in, &arguments);
    if (FAILED(read))
        return read;
    ActionHandler handler;
    {
        std::lock_guard<std::mutex> lock(script_lock_);
        // Logged before the look-up, so actions without a handler appear in Calls; a call with
        // malformed in-arguments does not.
        calls_.push_back(name);
        auto found = actions_.find(name);
        if (found == actions_.end())
            return UPNP_E_INVALID_ACTION;
        // Copied so that it can run without the lock: a handler may call SetAction or Calls, and
        // replacing it does not disturb a call in progress.
        handler = found->second;
    }
    std::vector<ComVariant> answers;
    HRESULT answered = handler(arguments, &answers);
    if (FAILED(answered))
        return answered;
    return upnp::MakeOutArguments(answers, out);
}

HRESULT FakeService::get_ServiceTypeIdentifier(BSTR* type) {
    if (!type)
        return E_POINTER;
    *type = SysAllocStringLen(type_.data(), static_cast<UINT>(type_.size()));
    return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeService::AddCallback(IUnknown* callback) {
    std::vector<std::pair<std::u16string, ComVariant>> initial;
    {
        std::lock_guard<std::mutex> lock(script_lock_);
        if (FAILED(add_callback_result_))
            return add_callback_result_;
        // A copy, because FireEvent below waits for callbacks that may themselves need
        // script_lock_.
        initial = initial_events_;
    }
    HRESULT added = callbacks_.Add(callback);
    if (FAILED(added))
        return added;
    // The replay goes through FireEvent and so also reaches callbacks registered earlier.
    for (const auto& [name, value] : initial)
        FireEvent(name, value);
    return S_OK;
}

HRESULT FakeService::RemoveCallback(IUnknown* callback) {
    return callbacks_.Remove(callback);
}

HRESULT FakeService::get_Id(BSTR* id) {
    if (!id)
        return E_POINTER;
    *id = nullptr;
    {
        std::lock_guard<std::mutex> lock(script_lock_);
        if (FAILED(get_id_result_))
            return get_id_result_;
    }
    *id = SysAllocStringLen(id_.data(), static_cast<UINT>(id_.size()));
    return *id ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeService::get_LastTransportStatus(LONG* status) {
    if (!status)
        return E_POINTER;
    *status = 200;
    return S_OK;
}

void FakeService::SetAction(const std::u16string& name, ActionHandler handler) {
    std::lock_guard<std::mutex> lock(script_lock_);
    actions_[name] = std::move(handler);
}

void FakeService::FailAddCallback(HRESULT result) {
    std::lock_guard<std::mutex> lock(script_lock_);
    add_callback_result_ = result;
}

void FakeService::FailGetId(HRESULT result) {
    std::lock_guard<std::mutex> lock(script_lock_);
    get_id_result_ = result;
}

void FakeService::SetInitialEvent(const std::u16string& name, const ComVariant& value) {
    std::lock_guard<std::mutex> lock(script_lock_);
    // Appended and not replaced: setting one name twice replays two events, in that order.
    initial_events_.emplace_back(name, value);
}

void FakeService::FireEvent(const std::u16string& name, const ComVariant& value) {
    // Capturing by reference works because OnEventThread returns only after the delivery.
    OnEventThread([&] {
        callbacks_.Deliver([&](IUPnPServiceCallback* callback) {
            ComVariant copy(value);  // the callee may not keep or change ours
            callback->StateVariableChanged(this, name.c_str(), copy.Get());
        });
    });
}

void FakeService::FireServiceDied() {
    OnEventThread([&] {
        callbacks_.Deliver(
            [&](IUPnPServiceCallback* callback) { callback->ServiceInstanceDied(this); });
    });
}

std::vector<std::u16string> FakeService::Calls() const {
    std::lock_guard<std::mutex> lock(script_lock_);
    return calls_;
}

}  // namespace upnptest
