// The module's control point: what outlives the finders and devices that made it. It holds the
// NOTIFY listeners (one per search address), the subscriptions by SID, the delivery thread on
// which every callback runs, the renewal thread, and the watch for devices that leave
// (ssdp:byebye on 239.255.255.250:1900). Started on the first subscription; its threads end
// when the library is unloaded.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "event_listener.h"
#include "service_events.h"

namespace upnp {

class ControlPoint {
public:
    static ControlPoint& Instance();
    ~ControlPoint();

    // The callback URL of the listener on `local_address`, started on first use; empty when it
    // cannot be started.
    std::string CallbackUrl(const std::string& local_address);
    // A SUBSCRIBE to a device at `device_address` is under way: its NOTIFYs with an unknown SID
    // wait (up to the exchange timeout) until it is answered.
    void BeginSubscribe(const std::string& device_address);
    void EndSubscribe(const std::string& device_address);
    void Register(const std::string& sid, std::weak_ptr<ServiceEvents> events);
    void Unregister(const std::string& sid);

    // Runs `work` on the delivery thread, in the order posted.
    void Post(std::function<void()> work);
    bool OnDeliveryThread() const;

private:
    ControlPoint() = default;

    unsigned OnNotify(const NotifyRequest& request);
    void StartThreads();  // subscriptions_lock_ held
    void DeliveryLoop();
    void RenewalLoop();
    void DepartureLoop();
    void OnDeparture(const std::string& device_address, const std::string& udn);
    std::vector<std::shared_ptr<ServiceEvents>> Subscriptions();

    mutable std::mutex subscriptions_lock_;  // guards the listeners, SIDs and pending SUBSCRIBEs
    std::condition_variable subscriptions_changed_;
    std::map<std::string, std::unique_ptr<EventListener>> listeners_;
    std::map<std::string, std::weak_ptr<ServiceEvents>> subscriptions_;
    std::map<std::string, int> pending_subscribes_;
    int departure_socket_ = -1;
    int departure_wake_ = -1;
    bool stopping_ = false;

    std::mutex queue_lock_;  // guards the delivery queue
    std::condition_variable queue_changed_;
    std::deque<std::function<void()>> queue_;
    bool queue_stopping_ = false;

    std::thread delivery_thread_;
    std::atomic<std::thread::id> delivery_thread_id_;  // read by any thread
    std::thread renewal_thread_;
    std::thread departure_thread_;
};

}  // namespace upnp
