// A service's events: its callbacks, and the GENA subscription made for the first of them.
// NOTIFYs are delivered in SEQ order on the control point's delivery thread. The subscription
// outlives its callbacks, so that the next caller (a run after a run) finds it made: it is
// renewed by the control point before its grant runs out, made anew by the next AddCallback when
// the device refused a renewal or the grant ran out unrenewed, and ended (UNSUBSCRIBE) when the
// service is released with its device. Shared with the control point's threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "notify_body.h"
#include "service_control.h"
#include "upnp/callback_list.h"
#include "upnp/upnp.h"

namespace upnp {

class ServiceEvents : public std::enable_shared_from_this<ServiceEvents> {
public:
    using Clock = std::chrono::steady_clock;

    explicit ServiceEvents(std::shared_ptr<ServiceControl> control)
        : control_(std::move(control)) {}

    // `owner` is the service handed to the callbacks (not referenced: Detach comes before it
    // goes).
    HRESULT AddCallback(IUPnPService* owner, IUnknown* callback);
    HRESULT RemoveCallback(IUnknown* callback);
    // The service is being released: no delivery reaches it after this returns (except the one
    // this thread may be making), the callbacks are released and the subscription ended.
    void Detach();

    const ServiceEndpoint& Endpoint() const { return control_->Endpoint(); }
    // A NOTIFY of this subscription (listener thread): held until the SEQs before it came.
    void OnNotify(uint32_t seq, PropertyList properties);
    // The device left, or refused the renewal of the subscription `sid` (control point
    // threads).
    void OnDied(std::optional<std::string> sid = std::nullopt);
    // When the next renewal is due; Clock::time_point::max() when not subscribed.
    Clock::time_point RenewAt() const;
    // Renews the subscription (renewal thread); a refusal reports the service dead.
    void Renew();

private:
    HRESULT Subscribe();
    // Forgets the subscription (only the one with `sid` when given); its SID, or null when there
    // was none.
    std::optional<std::string> EndSubscription(std::optional<std::string> sid = std::nullopt);
    // The device granted the subscription for the TIMEOUT header's time (events_lock_ held).
    void Granted(const std::string& timeout_header);
    void Unsubscribe();
    void Deliver(const PropertyList& properties);
    void ReportDied();
    // Posts the events that are next in SEQ order (events_lock_ held).
    void PostReady();

    const std::shared_ptr<ServiceControl> control_;
    CallbackList callbacks_;

    // Guards everything below. The control point takes it under its own lock (RenewAt), so it
    // is never held while calling the control point, except to post a delivery.
    mutable std::mutex events_lock_;
    std::condition_variable events_changed_;
    IUPnPService* owner_ = nullptr;
    std::map<std::string, std::string> variable_types_;
    bool subscribing_ = false;
    bool subscribed_ = false;
    std::string sid_;
    Clock::time_point renew_at_ = Clock::time_point::max();
    Clock::time_point expires_at_ = Clock::time_point::min();
    uint32_t next_seq_ = 0;
    std::map<uint32_t, PropertyList> held_;
    uint64_t delivered_ = 0;  // events delivered since the subscription began
};

}  // namespace upnp
