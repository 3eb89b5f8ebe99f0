/*
 * Runs a small HTTP server that takes NOTIFY requests and passes them to a handler, whose return
 * value becomes the HTTP status. libmicrohttpd calls OnRequest several times per request: first
 * with the headers, then with pieces of the body, last with size 0, when Status checks the request
 * and calls the handler. An Upload carries the body between these calls, and OnCompleted frees it.
 */
#include "event_listener.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>

#include "upnp_limits.h"

namespace upnp {
namespace {

// One request's state between the handler's calls.
struct Upload {
    std::string body;
    bool too_large = false;
};

std::string Value(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

std::string Peer(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // Only IPv4 peers get an address text; others give an empty string.
    if (!info || !info->client_addr || info->client_addr->sa_family != AF_INET)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(info->client_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    return text;
}

MHD_Result Answer(MHD_Connection* connection, unsigned status) {
    MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (!response)
        return MHD_NO;
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // Drops only this function's reference; a queued response is kept by the library until it is
    // sent.
    MHD_destroy_response(response);
    return queued;
}

unsigned Status(const EventListener& listener, MHD_Connection* connection, const Upload& upload) {
    if (upload.too_large)
        return MHD_HTTP_CONTENT_TOO_LARGE;
    // With no iterator the call just returns the number of headers.
    if (MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr) >
        static_cast<int>(kMaxHeaderCount))
        return MHD_HTTP_BAD_REQUEST;
    if (Value(connection, "NT") != "upnp:event" || Value(connection, "NTS") != "upnp:propchange")
        return MHD_HTTP_BAD_REQUEST;
    NotifyRequest request{Peer(connection), Value(connection, "SID"), Value(connection, "SEQ"),
                          upload.body};
    if (request.sid.empty())
        return MHD_HTTP_PRECONDITION_FAILED;
    return listener.Handler()(request);
}

MHD_Result OnRequest(void* context, MHD_Connection* connection, const char*, const char* method,
                     const char*, const char* data, size_t* size, void** request_state) {
    auto* listener = static_cast<EventListener*>(context);
    if (std::strcmp(method, "NOTIFY") != 0)
        return Answer(connection, MHD_HTTP_METHOD_NOT_ALLOWED);
    auto* upload = static_cast<Upload*>(*request_state);
    // The first call brings no body yet, so it only sets up the state.
    if (!upload) {
        *request_state = new Upload;
        return MHD_YES;
    }
    if (*size != 0) {
        // A body of exactly kMaxBodyBytes still fits. Past that the flag stays set, the remaining
        // data is still consumed, and Status answers 413 at the end.
        if (upload->body.size() + *size > kMaxBodyBytes)
            upload->too_large = true;
        else
            upload->body.append(data, *size);
        *size = 0;
        return MHD_YES;
    }
    return Answer(connection, Status(*listener, connection, *upload));
}

// Called however the request ended, a broken connection included. The state is null when another
// method was refused at the first call, and deleting null does nothing.
void OnCompleted(void*, MHD_Connection*, void** request_state, MHD_RequestTerminationCode) {
    delete static_cast<Upload*>(*request_state);
    *request_state = nullptr;
}

}  // namespace

std::unique_ptr<EventListener> EventListener::Start(const std::string& local_address,
                                                    NotifyHandler handler) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, local_address.c_str(), &address.sin_addr) != 1)
        return nullptr;
    // The handler is in place before the daemon starts, because requests may arrive at once on its
    // threads. The daemon keeps a plain pointer to the listener, so the object must stay where it
    // is.
    std::unique_ptr<EventListener> listener(new EventListener(std::move(handler)));
    // With a thread per connection a handler may wait without holding up other peers, but it must
    // cope with being called on several threads at once.
    listener->daemon_ = MHD_start_daemon(
        MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG, 0,
        nullptr, nullptr, &OnRequest, listener.get(), MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_CONNECTION_TIMEOUT, kConnectionTimeoutSeconds,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerAddress, MHD_OPTION_CONNECTION_LIMIT,
        kMaxConnections, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        static_cast<size_t>(kMaxHeaderCount * kMaxHeaderBytes / 4), MHD_OPTION_NOTIFY_COMPLETED,
        &OnCompleted, nullptr, MHD_OPTION_END);
    if (!listener->daemon_)
        return nullptr;
    // The address was bound with port 0, so the system chose a free port, which is read back here
    // for the callback URL.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(listener->daemon_, MHD_DAEMON_INFO_BIND_PORT);
    listener->port_ = info ? info->port : 0;
    if (listener->port_ == 0)
        return nullptr;
    return listener;
}

EventListener::~EventListener() {
    // Stopping waits for the daemon's threads, so the handler is not called after this. The
    // pointer is null when the start failed.
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

}  // namespace upnp
