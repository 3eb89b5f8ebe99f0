/*
 * Receives device events and keeps subscriptions alive. A NOTIFY arrives on a listener's thread,
 * is matched by SID to its ServiceEvents in OnNotify and handed over there; work given to Post
 * runs later on the delivery thread. The renewal thread sleeps until the earliest renewal time,
 * and the departure thread turns ssdp:byebye datagrams into OnDied calls. Subscriptions are held
 * weakly, so their owners decide how long they live. The subscription lock and the queue lock are
 * never held together.
 */
#include "control_point.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>

#include "settings.h"
#include "ssdp_message.h"
#include "upnp_limits.h"

namespace upnp {
namespace {

constexpr char kGroup[] = "239.255.255.250";

// A socket on port 1900 that receives the SSDP group; -1 when it cannot be made.
int DepartureSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(1900);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // SO_REUSEADDR must be set before bind; it lets this socket share port 1900 with other SSDP
    // programs on the machine that set it too.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Multicast membership belongs to one interface, so the single departure socket joins the group
// once for each local address that gets a listener.
void JoinGroup(int fd, const std::string& local_address) {
    ip_mreq membership{};
    inet_pton(AF_INET, kGroup, &membership.imr_multiaddr);
    inet_pton(AF_INET, local_address.c_str(), &membership.imr_interface);
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
}

// Accepts only a whole decimal number that fits 32 bits: "12" gives 12, while "", "-1", "12x" and
// "4294967296" (one past the largest value) are refused.
bool ReadSeq(const std::string& text, uint32_t* seq) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *seq);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

ControlPoint& ControlPoint::Instance() {
    static ControlPoint point;
    return point;
}

ControlPoint::~ControlPoint() {
    {
        // Set under the lock, so that a thread which has just tested the flag and is about to wait
        // cannot miss the notification.
        std::lock_guard<std::mutex> lock(subscriptions_lock_);
        stopping_ = true;
    }
    subscriptions_changed_.notify_all();
    if (departure_wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(departure_wake_, &one, sizeof one);
    }
    {
        std::lock_guard<std::mutex> lock(queue_lock_);
        queue_stopping_ = true;
    }
    queue_changed_.notify_all();
    // Joined before the descriptors are closed, because DepartureLoop polls both of them until it
    // sees the wake event.
    for (std::thread* thread : {&delivery_thread_, &renewal_thread_, &departure_thread_}) {
        if (thread->joinable())
            thread->join();
    }
    // Stopping the listeners ends their request threads, which call OnNotify and so need the lock,
    // the maps and the condition variable still alive. With stopping_ set, a NOTIFY waiting there
    // returns at once.
    listeners_.clear();
    for (int fd : {departure_socket_, departure_wake_}) {
        if (fd >= 0)
            close(fd);
    }
}

void ControlPoint::StartThreads() {
    // The delivery thread stands for all of them: once it is joinable, later calls do nothing.
    if (delivery_thread_.joinable())
        return;
    // Both descriptors exist before the threads start, since DepartureLoop copies them on entry.
    // Without them events and renewals still work and only the watch for departures is left out.
    departure_socket_ = DepartureSocket();
    departure_wake_ = eventfd(0, EFD_CLOEXEC);
    delivery_thread_ = std::thread([this] { DeliveryLoop(); });
    delivery_thread_id_ = delivery_thread_.get_id();
    renewal_thread_ = std::thread([this] { RenewalLoop(); });
    if (departure_socket_ >= 0 && departure_wake_ >= 0)
        departure_thread_ = std::thread([this] { DepartureLoop(); });
}

std::string ControlPoint::CallbackUrl(const std::string& local_address) {
    std::lock_guard<std::mutex> lock(subscriptions_lock_);
    StartThreads();
    auto found = listeners_.find(local_address);
    if (found == listeners_.end()) {
        std::unique_ptr<EventListener> listener = EventListener::Start(
            local_address, [this](const NotifyRequest& request) { return OnNotify(request); });
        if (!listener)
            return std::string();
        // Reached only for a new listener, so an address joins the group once.
        if (departure_socket_ >= 0)
            JoinGroup(departure_socket_, local_address);
        found = listeners_.emplace(local_address, std::move(listener)).first;
    }
    return "http://" + local_address + ":" + std::to_string(found->second->Port()) + "/";
}

// Counts rather than flags, because several SUBSCRIBEs to one device may overlap: two make the
// count 2, and NOTIFYs with unknown SIDs go on waiting until the second EndSubscribe brings it to
// 0. Each call needs its EndSubscribe. Register the SID before that call, or a waiting NOTIFY
// wakes, finds no SID and is answered 412.
void ControlPoint::BeginSubscribe(const std::string& device_address) {
    std::lock_guard<std::mutex> lock(subscriptions_lock_);
    ++pending_subscribes_[device_address];
}

void ControlPoint::EndSubscribe(const std::string& device_address) {
    {
        std::lock_guard<std::mutex> lock(subscriptions_lock_);
        if (--pending_subscribes_[device_address] == 0)
            pending_subscribes_.erase(device_address);
    }
    subscriptions_changed_.notify_all();
}

// The notification wakes both a NOTIFY waiting for this SID and the renewal thread, which must
// take the new renewal time into account.
void ControlPoint::Register(const std::string& sid, std::weak_ptr<ServiceEvents> events) {
    {
        std::lock_guard<std::mutex> lock(subscriptions_lock_);
        subscriptions_[sid] = std::move(events);
    }
    subscriptions_changed_.notify_all();
}

void ControlPoint::Unregister(const std::string& sid) {
    {
        std::lock_guard<std::mutex> lock(subscriptions_lock_);
        subscriptions_.erase(sid);
    }
    subscriptions_changed_.notify_all();
}

unsigned ControlPoint::OnNotify(const NotifyRequest& request) {
    uint32_t seq = 0;
    if (!ReadSeq(request.seq, &seq))
        return 400;
    std::shared_ptr<ServiceEvents> events;
    {
        // The wait ends early on shutdown, when the SID becomes known, or when the peer has no
        // SUBSCRIBE under way. An unknown SID from an address without a pending SUBSCRIBE is
        // therefore refused without delay.
        std::unique_lock<std::mutex> lock(subscriptions_lock_);
        // The first event may come before the SUBSCRIBE's answer has told us its SID.
        subscriptions_changed_.wait_for(lock, ReadSettings().timeout, [&] {
            return stopping_ || subscriptions_.count(request.sid) ||
                   !pending_subscribes_.count(request.peer);
        });
        auto found = subscriptions_.find(request.sid);
        // The strong reference keeps the subscription alive after the lock is dropped; an expired
        // one is treated like an unknown SID.
        if (found != subscriptions_.end())
            events = found->second.lock();
    }
    // Only the subscription's own device may notify it.
    if (!events || events->Endpoint().device_address != request.peer)
        return 412;
    std::optional<PropertyList> properties = ReadPropertySet(request.body);
    if (!properties)
        return 400;
    events->OnNotify(seq, std::move(*properties));
    return 200;
}

void ControlPoint::Post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(queue_lock_);
        queue_.push_back(std::move(work));
    }
    queue_changed_.notify_all();
}

bool ControlPoint::OnDeliveryThread() const {
    return std::this_thread::get_id() == delivery_thread_id_.load();
}

void ControlPoint::DeliveryLoop() {
    std::unique_lock<std::mutex> lock(queue_lock_);
    for (;;) {
        queue_changed_.wait(lock, [&] { return queue_stopping_ || !queue_.empty(); });
        // Stopping is tested before the queue, so work still queued at shutdown is dropped without
        // being run.
        if (queue_stopping_)
            return;
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        // Run unlocked, so that the work itself can call Post, which takes this lock.
        lock.unlock();
        work();
        work = nullptr;  // what it holds is released outside the lock
        lock.lock();
    }
}

// The caller holds subscriptions_lock_. Entries whose owner is gone are skipped but stay in the
// map until Unregister.
std::vector<std::shared_ptr<ServiceEvents>> ControlPoint::Subscriptions() {
    std::vector<std::shared_ptr<ServiceEvents>> list;
    for (const auto& [sid, weak] : subscriptions_) {
        if (std::shared_ptr<ServiceEvents> events = weak.lock())
            list.push_back(std::move(events));
    }
    return list;
}

void ControlPoint::RenewalLoop() {
    std::unique_lock<std::mutex> lock(subscriptions_lock_);
    while (!stopping_) {
        // The largest time point stands for no renewal planned; the loop below lowers it to the
        // earliest future one.
        auto next = ServiceEvents::Clock::time_point::max();
        std::vector<std::shared_ptr<ServiceEvents>> due;
        for (std::shared_ptr<ServiceEvents>& events : Subscriptions()) {
            const auto at = events->RenewAt();
            if (at <= ServiceEvents::Clock::now())
                due.push_back(std::move(events));
            else
                next = std::min(next, at);
        }
        if (due.empty()) {
            // A wake-up for whatever reason, spurious ones included, only leads to a new scan, so
            // neither wait needs a condition of its own.
            if (next == ServiceEvents::Clock::time_point::max())
                subscriptions_changed_.wait(lock);
            else
                subscriptions_changed_.wait_until(lock, next);
            continue;
        }
        // Renewals run unlocked, so that NOTIFYs, Register and Unregister can proceed meanwhile.
        lock.unlock();
        for (const std::shared_ptr<ServiceEvents>& events : due)
            events->Renew();
        due.clear();
        lock.lock();
    }
}

void ControlPoint::DepartureLoop() {
    pollfd polled[2] = {{departure_socket_, POLLIN, 0}, {departure_wake_, POLLIN, 0}};
    // One byte more than the limit, so an oversized datagram shows itself by its length instead of
    // being cut to a size that looks valid.
    char buffer[kMaxDatagramBytes + 1];
    // Sleeps without a timeout until a datagram or the destructor's write to the eventfd arrives;
    // a failing poll also ends the watch.
    while (poll(polled, 2, -1) >= 0 && !(polled[1].revents & POLLIN)) {
        if (!(polled[0].revents & POLLIN))
            continue;
        sockaddr_in source{};
        socklen_t length = sizeof source;
        const ssize_t got = recvfrom(departure_socket_, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&source), &length);
        if (got <= 0 || static_cast<size_t>(got) > kMaxDatagramBytes)
            continue;
        std::optional<SsdpMessage> message =
            ReadSsdpMessage(std::string_view(buffer, static_cast<size_t>(got)));
        if (!message || !message->announcement || message->subtype != "ssdp:byebye")
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &source.sin_addr, text, sizeof text);
        OnDeparture(text, message->udn);
    }
}

// Only the device itself can say it leaves: the announcement must come from its address.
void ControlPoint::OnDeparture(const std::string& device_address, const std::string& udn) {
    std::vector<std::shared_ptr<ServiceEvents>> gone;
    {
        std::lock_guard<std::mutex> lock(subscriptions_lock_);
        for (std::shared_ptr<ServiceEvents>& events : Subscriptions()) {
            if (events->Endpoint().udn == udn &&
                events->Endpoint().device_address == device_address)
                gone.push_back(std::move(events));
        }
    }
    // OnDied is called after the lock is released, on the strong references gathered above.
    for (const std::shared_ptr<ServiceEvents>& events : gone)
        events->OnDied();
}

}  // namespace upnp
