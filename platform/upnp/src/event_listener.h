// The NOTIFY listener on libmicrohttpd: one daemon per search address, bound to that address
// only, a thread per connection (at most kMaxConnections, kMaxConnectionsPerAddress per peer,
// idle connections closed after kConnectionTimeoutSeconds), headers and body bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct MHD_Daemon;

namespace upnp {

struct NotifyRequest {
    std::string peer;  // the sender's IPv4 address
    std::string sid;
    std::string seq;
    std::string body;
};

// Answers the HTTP status for a well-formed NOTIFY (NT upnp:event, NTS upnp:propchange).
using NotifyHandler = std::function<unsigned(const NotifyRequest& request)>;

class EventListener {
public:
    // Null when the daemon cannot start.
    static std::unique_ptr<EventListener> Start(const std::string& local_address,
                                                NotifyHandler handler);
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    uint16_t Port() const { return port_; }
    const NotifyHandler& Handler() const { return handler_; }

private:
    explicit EventListener(NotifyHandler handler) : handler_(std::move(handler)) {}

    NotifyHandler handler_;
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
};

}  // namespace upnp
