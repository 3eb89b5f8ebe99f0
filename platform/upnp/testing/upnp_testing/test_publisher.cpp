/*
 * Plays a UPnP device on the network for tests. A libmicrohttpd daemon serves the description, the
 * SCPD, actions and subscriptions, while a second thread answers multicast searches with the
 * daemon's port. The daemon's threads and the test share the request counts, the SID and the
 * callback address under state_lock_, and state_changed_ wakes those waiting on them. Notify needs
 * a subscription first, as that supplies the address to send to. The constructor must run in the
 * device's network namespace, which it records for Notify.
 */
#include "upnp_testing/test_publisher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <sstream>

namespace upnptest {
namespace {

constexpr char kServiceType[] = "urn:schemas-wifialliance-org:service:WFAWLANConfig:1";

// The service's URLs are relative, so against /description.xml they resolve to the /scpd.xml,
// /control and /event that OnRequest matches.
std::string StandardDescription(const PublisherScript& script) {
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
           "<deviceType>" +
           script.type +
           "</deviceType><friendlyName>Test Publisher"
           "</friendlyName><UDN>" +
           script.udn + "</UDN><serviceList><service><serviceType>" + kServiceType +
           "</serviceType><serviceId>urn:wifialliance-org:serviceId:"
           "WFAWLANConfig1</serviceId><SCPDURL>scpd.xml</SCPDURL><controlURL>control"
           "</controlURL><eventSubURL>event</eventSubURL></service></serviceList></device>"
           "</root>";
}

// DeviceInfo is reachable only as the out-argument of GetDeviceInfo, while STAStatus and WLANEvent
// are announced by events. The names and types here must agree with StandardAnswer and with the
// events a test sends.
constexpr char kScpd[] =
    "<?xml version=\"1.0\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\"><actionList>"
    "<action><name>GetDeviceInfo</name><argumentList><argument><name>NewDeviceInfo</name>"
    "<direction>out</direction><relatedStateVariable>DeviceInfo</relatedStateVariable>"
    "</argument></argumentList></action></actionList><serviceStateTable>"
    "<stateVariable sendEvents=\"no\"><name>DeviceInfo</name><dataType>bin.base64</dataType>"
    "</stateVariable><stateVariable sendEvents=\"yes\"><name>STAStatus</name><dataType>ui1"
    "</dataType></stateVariable><stateVariable sendEvents=\"yes\"><name>WLANEvent</name>"
    "<dataType>bin.base64</dataType></stateVariable></serviceStateTable></scpd>";

// NewDeviceInfo is declared as bin.base64 in kScpd, so its text has to stay valid base64.
std::string StandardAnswer() {
    return std::string(
               "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/"
               "soap/envelope/\"><s:Body><u:GetDeviceInfoResponse xmlns:u=\"") +
           kServiceType +
           "\"><NewDeviceInfo>EEoAARA=</NewDeviceInfo></u:GetDeviceInfoResponse></s:Body>"
           "</s:Envelope>";
}

// An absent header reads as empty, which is how OnSubscribe tells a first subscription from a
// renewal.
std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

// One NOTIFY over a fresh connection; `sent` is set once the request is written. The answer's
// status, or -1.
int SendNotify(const std::string& host, uint16_t port, const std::string& request,
               std::promise<void>* sent) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    // Each step runs only if the one before succeeded, and a short write counts as a failure.
    // MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a SIGPIPE that
    // would end the test.
    const bool written = fd >= 0 &&
                         connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(request.size());
    // Set on failure too, and before the answer is read: OnSubscribe waits for it and must not
    // depend on an answer that may come only after its own.
    if (sent)
        sent->set_value();
    int status = -1;
    char answer[256] = {};
    // In "HTTP/1.1 200 OK" the status starts at offset 9 and ends at 11, so more than 12 bytes are
    // needed. The buffer's last byte stays zero and ends the text for atoi.
    if (written && recv(fd, answer, sizeof answer - 1, 0) > 12)
        status = std::atoi(answer + 9);
    if (fd >= 0)
        close(fd);
    return status;
}

// Its presence in request_state tells the later calls for a request from the first.
struct Upload {
    std::string body;
};

// libmicrohttpd calls this several times per request: first with the headers, then with each piece
// of the body, and last with a size of 0. Only that last call reaches OnRequest, so a request is
// counted and answered once.
MHD_Result OnHttp(void* context, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t* size, void** request_state) {
    if (!*request_state) {
        *request_state = new Upload;
        return MHD_YES;
    }
    if (*size != 0) {
        *size = 0;  // request bodies are not read
        return MHD_YES;
    }
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    const unsigned status =
        static_cast<TestPublisher*>(context)->OnRequest(connection, method, url, &body, &headers);
    // Copied because `body` is a local and the library may send the answer after this function
    // returns.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
    for (const auto& [name, value] : headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // The queued response has its own reference; this drops the creator's.
    MHD_destroy_response(response);
    return queued;
}

// Also runs for requests that break off early. Deleting a null pointer does nothing, so a request
// without state needs no test.
void OnCompleted(void*, MHD_Connection*, void** request_state, MHD_RequestTerminationCode) {
    delete static_cast<Upload*>(*request_state);
}

void OnConnection(void* context, MHD_Connection*, void**, MHD_ConnectionNotificationCode code) {
    // Closings are ignored, so the count is of connections opened so far and not of those open
    // now.
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        static_cast<TestPublisher*>(context)->OnConnectionStarted();
}

}  // namespace

// The value is inserted as it is, so it must already be valid XML text.
std::string PropertySet(const std::string& name, const std::string& value) {
    return "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
           "<e:property><" +
           name + ">" + value + "</" + name + "></e:property></e:propertyset>";
}

TestPublisher::TestPublisher(const std::string& address, PublisherScript script)
    : address_(address),
      script_(std::move(script)),
      namespace_(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    // Every address of the namespace: a LOCATION naming another host reaches it too, so only the
    // control point's own check can refuse it.
    daemon_ = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0,
                               nullptr, nullptr, &OnHttp, this, MHD_OPTION_NOTIFY_COMPLETED,
                               &OnCompleted, nullptr, MHD_OPTION_NOTIFY_CONNECTION, &OnConnection,
                               this, MHD_OPTION_END);
    if (!daemon_)
        return;
    // The daemon was started with port 0, which lets the system choose; the real number is read
    // back for the LOCATION header.
    port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;

    ssdp_socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR has to be set before bind. It lets several sockets that set it share UDP port
    // 1900, the port of SSDP.
    const int yes = 1;
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(1900);
    ip_mreq membership{};
    inet_pton(AF_INET, "239.255.255.250", &membership.imr_multiaddr);
    // Joins the multicast group on the interface that holds the device's address, not on one the
    // system would pick.
    inet_pton(AF_INET, address_.c_str(), &membership.imr_interface);
    if (ssdp_socket_ < 0 ||
        setsockopt(ssdp_socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(ssdp_socket_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        setsockopt(ssdp_socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) !=
            0) {
        if (ssdp_socket_ >= 0)
            close(ssdp_socket_);
        // The HTTP side keeps running, but searches get no answer. The -1 stops the destructor
        // from closing the descriptor again.
        ssdp_socket_ = -1;
        return;
    }
    // Created before the thread, which reads the descriptor as soon as it starts.
    ssdp_wake_ = eventfd(0, EFD_CLOEXEC);
    ssdp_thread_ = std::thread([this] { SsdpLoop(); });
}

TestPublisher::~TestPublisher() {
    ReleaseRenewals();  // MHD_stop_daemon waits for the connections' threads
    // The thread runs only if the whole setup succeeded. The write makes the eventfd readable,
    // which ends the loop's poll; joining before the descriptors are closed keeps the loop from
    // polling closed ones.
    if (ssdp_thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(ssdp_wake_, &one, sizeof one);
        ssdp_thread_.join();
    }
    for (int fd : {ssdp_socket_, ssdp_wake_, namespace_}) {
        if (fd >= 0)
            close(fd);
    }
    // Until this returns, handlers may still run and use the members through `this`.
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

void TestPublisher::SsdpLoop() {
    pollfd polled[2] = {{ssdp_socket_, POLLIN, 0}, {ssdp_wake_, POLLIN, 0}};
    char buffer[2048];
    // There is no timeout: the loop sleeps until a datagram or the destructor's wake-up arrives.
    // The eventfd is never read, so the wake-up cannot be missed.
    while (poll(polled, 2, -1) > 0 && !(polled[1].revents & POLLIN)) {
        sockaddr_in source{};
        socklen_t length = sizeof source;
        const ssize_t got = recvfrom(ssdp_socket_, buffer, sizeof buffer - 1, 0,
                                     reinterpret_cast<sockaddr*>(&source), &length);
        if (got <= 0)
            continue;
        const std::string request(buffer, static_cast<size_t>(got));
        // rfind with position 0 tests the beginning only. Other SSDP traffic on the group, such as
        // NOTIFY, is passed over.
        if (request.rfind("M-SEARCH", 0) != 0)
            continue;
        // The line end belongs to the match, so a type ending in ":1" does not answer a search for
        // ":10". Searches for other targets get no answer.
        const bool wanted = request.find("ST: " + script_.type + "\r\n") != std::string::npos ||
                            request.find("ST: " + script_.udn + "\r\n") != std::string::npos;
        if (!wanted)
            continue;
        const std::string target =
            request.find("ST: " + script_.udn) != std::string::npos ? script_.udn : script_.type;
        // The script can name another host in LOCATION; the port stays that of this daemon.
        const std::string host = script_.location_host.empty() ? address_ : script_.location_host;
        const std::string answer =
            "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\n"
            "LOCATION: http://" +
            host + ":" + std::to_string(port_) + "/description.xml\r\nST: " + target +
            "\r\nUSN: " + script_.udn + "::" + target + "\r\n\r\n";
        // The answer goes straight to the searcher's own address and port and not to the group.
        sendto(ssdp_socket_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&source),
               length);
    }
}

void TestPublisher::ReleaseRenewals() {
    {
        std::lock_guard<std::mutex> lock(state_lock_);
        // Never reset, so renewals that arrive later are not held either.
        renewals_released_ = true;
    }
    // Wakes all, since held renewals and WaitForRequests wait on the same condition with different
    // tests.
    state_changed_.notify_all();
}

void TestPublisher::Record(const std::string& method) {
    {
        std::lock_guard<std::mutex> lock(state_lock_);
        ++requests_[method];
    }
    state_changed_.notify_all();
}

void TestPublisher::OnConnectionStarted() {
    std::lock_guard<std::mutex> lock(state_lock_);
    ++connections_;
}

size_t TestPublisher::Connections() const {
    std::lock_guard<std::mutex> lock(state_lock_);
    return connections_;
}

// A method that was never requested gives 0 without adding an entry to the map.
size_t TestPublisher::Requests(const std::string& method) const {
    std::lock_guard<std::mutex> lock(state_lock_);
    auto found = requests_.find(method);
    return found == requests_.end() ? 0 : found->second;
}

// `count` is the total since construction, so the wait ends at once if it was reached earlier.
// False means that the limit passed first.
bool TestPublisher::WaitForRequests(const std::string& method, size_t count,
                                    std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(state_lock_);
    return state_changed_.wait_for(lock, limit, [&] {
        auto found = requests_.find(method);
        return found != requests_.end() && found->second >= count;
    });
}

unsigned TestPublisher::OnRequest(MHD_Connection* connection, const std::string& method,
                                  const std::string& path, std::string* body,
                                  std::vector<std::pair<std::string, std::string>>* headers) {
    if (method == "GET" && path == "/description.xml") {
        *body = script_.description.empty() ? StandardDescription(script_) : script_.description;
    } else if (method == "GET" && path == "/scpd.xml") {
        *body = kScpd;
    } else if (method == "POST" && path == "/control") {
        *body = script_.action_answer.empty() ? StandardAnswer() : script_.action_answer;
    } else if (method == "SUBSCRIBE" && path == "/event") {
        // Recorded before it is handled, because OnSubscribe takes the SID's number from this
        // count and a held renewal must already be visible to WaitForRequests.
        Record(method);
        return OnSubscribe(connection, headers);
    } else if (method == "UNSUBSCRIBE" && path == "/event") {
        Record(method);
        return MHD_HTTP_OK;
    } else {
        // Requests for anything else are refused and not counted.
        return MHD_HTTP_NOT_FOUND;
    }
    // Only the documents and action answers get the script's extra headers; subscription requests
    // have returned before this.
    headers->insert(headers->end(), script_.answer_headers.begin(), script_.answer_headers.end());
    Record(method);
    return MHD_HTTP_OK;
}

// A request with a SID renews the subscription, one without it starts a new one from its CALLBACK
// header. A new subscription replaces the stored SID and address, after which renewals of the old
// SID are refused.
unsigned TestPublisher::OnSubscribe(MHD_Connection* connection,
                                    std::vector<std::pair<std::string, std::string>>* headers) {
    const std::string timeout = "Second-" + std::to_string(script_.granted_seconds);
    const std::string renewed = Header(connection, "SID");
    if (!renewed.empty()) {
        std::unique_lock<std::mutex> lock(state_lock_);
        // The wait gives up the lock, so other requests and Notify go on while a renewal is held.
        if (script_.hold_renewals)
            state_changed_.wait(lock, [&] { return renewals_released_; });
        // Compared after the wait, so it is the SID valid at that moment that counts.
        if (script_.refuse_renewals || renewed != sid_)
            return MHD_HTTP_PRECONDITION_FAILED;
        headers->emplace_back("SID", sid_);
        headers->emplace_back("TIMEOUT", timeout);
        return MHD_HTTP_OK;
    }
    // CALLBACK: <http://host:port/path>
    const std::string callback = Header(connection, "CALLBACK");
    const size_t host_at = callback.find("://");
    // Starts after "://" to skip the scheme's colon. With the host "host", port 5000 and path
    // "/cb", the positions are 5, 12, 17 and 20, which give a host of 12 - 5 - 3 = 4 characters
    // and a path of 3.
    const size_t colon = callback.find(':', host_at + 3);
    const size_t slash = callback.find('/', colon);
    const size_t end = callback.find('>');
    // One test after all four searches is enough, because a search that starts past the end just
    // finds nothing. A callback without an explicit port is refused.
    if (host_at == std::string::npos || colon == std::string::npos || slash == std::string::npos ||
        end == std::string::npos)
        return MHD_HTTP_PRECONDITION_FAILED;
    std::vector<std::string> early;
    std::string host;
    uint16_t port;
    {
        std::lock_guard<std::mutex> lock(state_lock_);
        // The count already includes this request, so the first subscription gets
        // "uuid:test-sid-1". Renewals count as well, so the numbers may have gaps.
        sid_ = "uuid:test-sid-" + std::to_string(requests_["SUBSCRIBE"]);
        callback_host_ = host = callback.substr(host_at + 3, colon - host_at - 3);
        // stoi stops at the slash after the port.
        callback_port_ = port = static_cast<uint16_t>(std::stoi(callback.substr(colon + 1)));
        callback_path_ = callback.substr(slash, end - slash);
        // The requests are built here because NotifyRequest reads the callback fields, which need
        // the lock.
        for (const auto& [seq, event] : script_.early_events)
            early.push_back(NotifyRequest(seq, event, sid_));
    }
    // The early events are written before this answer leaves; their answers come later.
    for (std::string& request : early) {
        std::promise<void> sent;
        std::future<void> written = sent.get_future();
        // The thread is detached and owns copies of all it uses, as it may outlast this handler
        // while it waits for the subscriber's answer.
        std::thread([host, port, request = std::move(request), sent = std::move(sent)]() mutable {
            SendNotify(host, port, request, &sent);
        }).detach();
        // Waiting for each write before starting the next keeps the events in the script's order.
        written.wait();
    }
    std::lock_guard<std::mutex> lock(state_lock_);
    headers->emplace_back("SID", sid_);
    headers->emplace_back("TIMEOUT", timeout);
    return MHD_HTTP_OK;
}

// Takes no lock itself: callers already hold state_lock_, and a std::mutex cannot be locked twice
// by one thread.
std::string TestPublisher::NotifyRequest(uint32_t seq, const std::string& body,
                                         const std::string& sid) const {
    return "NOTIFY " + callback_path_ + " HTTP/1.1\r\nHOST: " + callback_host_ +
           "\r\nCONTENT-TYPE: text/xml\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\nSID: " + sid +
           "\r\nSEQ: " + std::to_string(seq) +
           "\r\nCONTENT-LENGTH: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers the subscriber's HTTP status, or -1 if nothing could be sent or no answer came.
int TestPublisher::Notify(uint32_t seq, const std::string& body, const std::string& sid) {
    std::string request, host;
    uint16_t port;
    {
        std::lock_guard<std::mutex> lock(state_lock_);
        // No subscription has supplied a callback address yet.
        if (callback_port_ == 0)
            return -1;
        // An empty `sid` means the current subscription; a test can pass another to send an event
        // under a foreign SID.
        request = NotifyRequest(seq, body, sid.empty() ? sid_ : sid);
        host = callback_host_;
        port = callback_port_;
    }
    // Sent from the publisher's own namespace, so that it comes from the device's address.
    int status = -1;
    // setns changes the namespace of the calling thread only, so a short-lived thread does it and
    // the test's own thread stays where it is. The join makes it valid to capture the locals by
    // reference.
    std::thread sender([&] {
        if (setns(namespace_, CLONE_NEWNET) == 0)
            status = SendNotify(host, port, request, nullptr);
    });
    sender.join();
    return status;
}

}  // namespace upnptest
