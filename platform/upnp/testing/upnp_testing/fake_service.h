// A scripted service of the fake control point, for the unit tests of the control point's
// callers: actions answered by functions of the test, events fired from a thread of the fake,
// failures injected per operation. Thread-safe; callbacks run on the fake's event thread. The
// test holds a reference for the fake's life: its last release must not come from a callback.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "com/object_base.h"
#include "upnp/callback_list.h"
#include "upnp/upnp.h"

namespace upnptest {

// Receives the in-arguments (an action without any receives none) and fills the out-arguments.
using ActionHandler =
    std::function<HRESULT(const std::vector<ComVariant>& in, std::vector<ComVariant>* out)>;

class FakeService final : public ComObject<FakeService, IUPnPService, IKrlUpnpServiceCallbacks> {
public:
    HRESULT QueryStateVariable(BSTR name, VARIANT* value) override;
    HRESULT InvokeAction(BSTR action, VARIANT in, VARIANT* out, VARIANT* result) override;
    HRESULT get_ServiceTypeIdentifier(BSTR* type) override;
    HRESULT AddCallback(IUnknown* callback) override;
    HRESULT get_Id(BSTR* id) override;
    HRESULT get_LastTransportStatus(LONG* status) override;
    HRESULT RemoveCallback(IUnknown* callback) override;

    // Script. An action without a handler answers UPNP_E_INVALID_ACTION.
    void SetAction(const std::u16string& name, ActionHandler handler);
    // The next calls of the operation answer `result` (S_OK restores the normal behaviour).
    void FailAddCallback(HRESULT result);
    void FailGetId(HRESULT result);
    // Events delivered to the callbacks that AddCallback registers, before it returns (the
    // device's replayed state).
    void SetInitialEvent(const std::u16string& name, const ComVariant& value);
    // Delivers an event to every callback on the fake's event thread; returns once delivered.
    void FireEvent(const std::u16string& name, const ComVariant& value);
    void FireServiceDied();

    // The names of the actions invoked so far, in order.
    std::vector<std::u16string> Calls() const;
    bool HasCallbacks() const { return !callbacks_.Empty(); }

private:
    friend class ComObject<FakeService, IUPnPService, IKrlUpnpServiceCallbacks>;
    FakeService(std::u16string id, std::u16string type);
    ~FakeService() override;

    // Runs `work` on the event thread and waits for it.
    void OnEventThread(std::function<void()> work);
    void EventLoop();

    const std::u16string id_;
    const std::u16string type_;
    upnp::CallbackList callbacks_;

    mutable std::mutex script_lock_;  // guards the script and the call log
    std::map<std::u16string, ActionHandler> actions_;
    std::vector<std::pair<std::u16string, ComVariant>> initial_events_;
    HRESULT add_callback_result_ = S_OK;
    HRESULT get_id_result_ = S_OK;
    std::vector<std::u16string> calls_;

    std::mutex queue_lock_;  // guards the event thread's queue and stop flag
    std::condition_variable queue_changed_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread event_thread_;
};

}  // namespace upnptest
