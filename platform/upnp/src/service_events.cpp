/*
 * Keeps one event subscription with the device for a service's callbacks and passes its events on
 * to them. AddCallback subscribes when no live subscription exists, OnNotify puts the numbered
 * events in order, and PostReady queues them to ControlPoint as tasks in which Deliver converts
 * the texts and calls the callbacks. Renew extends the grant, and a failed renewal goes through
 * OnDied to ReportDied. events_lock_ guards the subscription's state and is released around
 * exchanges and callbacks. A shared_ptr must own the object, since queued tasks and the
 * registration refer to it that way.
 */
#include "service_events.h"

#include <charconv>

#include "control_point.h"
#include "settings.h"
#include "upnp_limits.h"
#include "value_codec.h"
#include "win32/text.h"

namespace upnp {
namespace {

constexpr char kRequestedTimeout[] = "TIMEOUT: Second-1800";

// "Second-N" in seconds (at least 2, so that half of it is a second); "infinite" and anything
// unreadable as 1800.
std::chrono::seconds GrantedSeconds(const std::string& header) {
    constexpr std::string_view prefix = "Second-";
    unsigned long seconds = 1800;
    if (header.rfind(prefix, 0) == 0) {
        const char* first = header.data() + prefix.size();
        const char* last = header.data() + header.size();
        unsigned long value = 0;
        auto [end, error] = std::from_chars(first, last, value);
        // "Second-300" gives 300, "Second-1" is raised to 2, "Second-100000" is cut to 86400, and
        // "Second-0" or "Second-30x" leaves 1800.
        if (error == std::errc() && end == last && value > 0)
            seconds = std::min<unsigned long>(std::max<unsigned long>(value, 2), 86400);
    }
    return std::chrono::seconds(seconds);
}

}  // namespace

HRESULT ServiceEvents::AddCallback(IUPnPService* owner, IUnknown* callback) {
    HRESULT added = callbacks_.Add(callback);
    if (FAILED(added))
        return added;
    {
        std::unique_lock<std::mutex> lock(events_lock_);
        owner_ = owner;
        // One thread subscribes at a time. Those waiting check again afterwards: they share a
        // subscription that succeeded, and after a failure the next one tries for itself.
        events_changed_.wait(lock, [&] { return !subscribing_; });
        if (Endpoint().event_url.empty() || (subscribed_ && Clock::now() < expires_at_))
            return S_OK;
        subscribing_ = true;
    }
    // A subscription whose grant ran out unrenewed is gone at the device: a new one is made.
    EndSubscription();
    HRESULT subscribed = Subscribe();
    {
        std::lock_guard<std::mutex> lock(events_lock_);
        subscribing_ = false;
    }
    events_changed_.notify_all();
    if (FAILED(subscribed)) {
        callbacks_.Remove(callback);
        return subscribed;
    }
    // The device's replayed state comes before whatever the caller starts next. A callback that
    // adds another from inside a delivery does not wait for the thread it runs on.
    if (!ControlPoint::Instance().OnDeliveryThread()) {
        // The wait is bounded and its outcome ignored: a device that sends nothing in time still
        // gives S_OK.
        std::unique_lock<std::mutex> lock(events_lock_);
        events_changed_.wait_for(lock, kInitialEventWait, [&] { return delivered_ > 0; });
    }
    return S_OK;
}

HRESULT ServiceEvents::Subscribe() {
    std::shared_ptr<const Scpd> scpd;
    HRESULT described = control_->Description(&scpd);
    if (FAILED(described))
        return described;
    ControlPoint& point = ControlPoint::Instance();
    const std::string callback_url = point.CallbackUrl(Endpoint().local_address);
    if (callback_url.empty())
        return UPNP_E_EVENT_SUBSCRIPTION_FAILED;
    {
        // A new subscription numbers its events from 0, so the position and the held events of the
        // old one are dropped before the request goes out.
        std::lock_guard<std::mutex> lock(events_lock_);
        variable_types_ = scpd->variable_types;
        next_seq_ = 0;
        held_.clear();
        delivered_ = 0;
    }
    HttpRequest request;
    request.method = "SUBSCRIBE";
    request.url = Endpoint().event_url;
    request.headers = {"CALLBACK: <" + callback_url + ">", "NT: upnp:event", kRequestedTimeout};
    request.timeout = ReadSettings().timeout;
    // A NOTIFY that comes before the answer waits for it.
    point.BeginSubscribe(Endpoint().device_address);
    HttpAnswer answer = control_->Exchange(request);
    const std::string sid = answer.Header("SID");
    const bool accepted = SUCCEEDED(answer.result) && answer.status == 200 && !sid.empty() &&
                          sid.size() <= kMaxHeaderBytes;
    if (accepted) {
        {
            std::lock_guard<std::mutex> lock(events_lock_);
            sid_ = sid;
            subscribed_ = true;
            Granted(answer.Header("TIMEOUT"));
        }
        // Registered after sid_ and subscribed_ are set, since OnNotify discards events while
        // subscribed_ is false, and before EndSubscribe ends the wait of early NOTIFYs.
        point.Register(sid, weak_from_this());
    }
    point.EndSubscribe(Endpoint().device_address);
    return accepted ? S_OK : UPNP_E_EVENT_SUBSCRIPTION_FAILED;
}

HRESULT ServiceEvents::RemoveCallback(IUnknown* callback) {
    return callbacks_.Remove(callback);
}

void ServiceEvents::Detach() {
    {
        std::lock_guard<std::mutex> lock(events_lock_);
        // Cleared first, so tasks that start after this find no owner and call nobody.
        owner_ = nullptr;
    }
    callbacks_.Clear();
    Unsubscribe();
}

// Ends the subscription locally, without telling the device, and hands its SID to one caller;
// later ones get nullopt. With `only` set, nothing happens unless that SID is still current, which
// keeps a late failure from ending a newer subscription.
std::optional<std::string> ServiceEvents::EndSubscription(std::optional<std::string> only) {
    std::string sid;
    {
        std::lock_guard<std::mutex> lock(events_lock_);
        if (!subscribed_ || (only && *only != sid_))
            return std::nullopt;
        subscribed_ = false;
        renew_at_ = Clock::time_point::max();
        sid = std::exchange(sid_, std::string());
    }
    ControlPoint::Instance().Unregister(sid);
    return sid;
}

void ServiceEvents::Unsubscribe() {
    std::optional<std::string> sid = EndSubscription();
    if (!sid)
        return;
    HttpRequest request;
    request.method = "UNSUBSCRIBE";
    request.url = Endpoint().event_url;
    request.headers = {"SID: " + *sid};
    request.timeout = ReadSettings().timeout;
    control_->Exchange(request);  // the device forgets the subscription on its own when this fails
}

void ServiceEvents::OnNotify(uint32_t seq, PropertyList properties) {
    std::lock_guard<std::mutex> lock(events_lock_);
    if (!subscribed_ || seq < next_seq_ || held_.count(seq))
        return;  // a repeated event
    // With next_seq_ at 5, events 6 and 7 stay held until 5 comes, then all three go out. If the
    // bound is passed first, next_seq_ jumps to 6, and a late 5 is dropped like a repeated event.
    held_.emplace(seq, std::move(properties));
    // A gap that does not close within the bound is given up: what is held goes out in order.
    if (held_.size() > kMaxHeldEvents)
        next_seq_ = held_.begin()->first;
    PostReady();
}

// Call with events_lock_ held. Post must not run the task inline, because Deliver takes the same
// mutex.
void ServiceEvents::PostReady() {
    for (auto next = held_.find(next_seq_); next != held_.end(); next = held_.find(next_seq_)) {
        ControlPoint::Instance().Post(
            [self = shared_from_this(), properties = std::move(next->second)] {
                self->Deliver(properties);
            });
        held_.erase(next);
        ++next_seq_;
    }
}

void ServiceEvents::Deliver(const PropertyList& properties) {
    IUPnPService* owner;
    std::map<std::string, std::string> types;
    {
        // Copied out so that the callbacks run without events_lock_ and can call back into this
        // object.
        std::lock_guard<std::mutex> lock(events_lock_);
        owner = owner_;
        types = variable_types_;
    }
    if (owner) {
        for (const auto& [name, text] : properties) {
            auto type = types.find(name);
            std::optional<ComVariant> value =
                ValueFromText(type == types.end() ? "string" : type->second, text);
            if (!value)
                continue;  // not a value of its declared type: dropped
            const std::u16string wide_name = Utf8ToUtf16(name);
            callbacks_.Deliver([&](IUPnPServiceCallback* callback) {
                ComVariant copy(*value);
                callback->StateVariableChanged(owner, wide_name.c_str(), copy.Get());
            });
        }
    }
    {
        // Counted even without an owner or a usable value, so that the wait in AddCallback ends.
        std::lock_guard<std::mutex> lock(events_lock_);
        ++delivered_;
    }
    events_changed_.notify_all();
}

void ServiceEvents::OnDied(std::optional<std::string> sid) {
    // Only the call that really ended the subscription posts the report, so one death is reported
    // once.
    if (!EndSubscription(std::move(sid)))
        return;
    ControlPoint::Instance().Post([self = shared_from_this()] { self->ReportDied(); });
}

void ServiceEvents::ReportDied() {
    IUPnPService* owner;
    {
        std::lock_guard<std::mutex> lock(events_lock_);
        owner = owner_;
    }
    if (owner)
        callbacks_.Deliver(
            [&](IUPnPServiceCallback* callback) { callback->ServiceInstanceDied(owner); });
}

ServiceEvents::Clock::time_point ServiceEvents::RenewAt() const {
    std::lock_guard<std::mutex> lock(events_lock_);
    return renew_at_;
}

void ServiceEvents::Renew() {
    std::string sid;
    {
        std::lock_guard<std::mutex> lock(events_lock_);
        if (!subscribed_)
            return;
        sid = sid_;
        // Keeps RenewAt from showing this renewal as due again while the exchange runs.
        renew_at_ = Clock::time_point::max();  // until answered
    }
    HttpRequest request;
    request.method = "SUBSCRIBE";
    request.url = Endpoint().event_url;
    request.headers = {"SID: " + sid, kRequestedTimeout};
    request.timeout = ReadSettings().timeout;
    HttpAnswer answer = control_->Exchange(request);
    if (FAILED(answer.result) || answer.status != 200) {
        OnDied(sid);
        return;
    }
    std::lock_guard<std::mutex> lock(events_lock_);
    // The subscription may have been ended or replaced during the exchange; the times are then
    // left alone.
    if (subscribed_ && sid_ == sid)
        Granted(answer.Header("TIMEOUT"));
}

// Call with events_lock_ held. A grant of 300 seconds is due for renewal after 150, which leaves
// the other half for the exchange.
void ServiceEvents::Granted(const std::string& timeout_header) {
    const Clock::time_point now = Clock::now();
    const std::chrono::seconds granted = GrantedSeconds(timeout_header);
    renew_at_ = now + granted / 2;
    expires_at_ = now + granted;
}

}  // namespace upnp
