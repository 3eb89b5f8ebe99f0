// A small UPnP device of the tests' own, for what hostapd cannot be made to do: it answers
// M-SEARCH on its address, serves a description, an SCPD and SOAP answers the test scripts, and
// takes subscriptions whose grant, renewals and NOTIFYs (also one sent before the SUBSCRIBE's
// answer, and SEQs out of order) the test decides. HTTP on libmicrohttpd, a thread per
// connection; SSDP on a thread of its own. Start it in the namespace it is to serve.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace upnptest {

struct PublisherScript {
    std::string udn = "uuid:11111111-2222-3333-4444-555555555555";
    std::string type = "urn:schemas-wifialliance-org:device:WFADevice:1";
    std::string location_host;  // the LOCATION's host; empty: the publisher's own address
    std::string description;    // empty: a description of the one WSC service
    std::string action_answer;  // the body of every SOAP answer; empty: a GetDeviceInfo answer
    std::vector<std::pair<std::string, std::string>> answer_headers;  // added to every answer
    unsigned granted_seconds = 1800;
    bool refuse_renewals = false;
    // Renewals stay unanswered until ReleaseRenewals (or the publisher goes), then are answered
    // as usual (refused unless they name the subscription that is current by then).
    bool hold_renewals = false;
    // NOTIFYs (SEQ, body) sent to a new subscriber before its SUBSCRIBE is answered.
    std::vector<std::pair<uint32_t, std::string>> early_events;
};

// A propertyset body with one variable.
std::string PropertySet(const std::string& name, const std::string& value);

class TestPublisher {
public:
    TestPublisher(const std::string& address, PublisherScript script);
    ~TestPublisher();
    TestPublisher(const TestPublisher&) = delete;
    TestPublisher& operator=(const TestPublisher&) = delete;

    bool Ready() const { return daemon_ != nullptr && ssdp_socket_ >= 0 && namespace_ >= 0; }
    // Requests by method ("GET", "POST", "SUBSCRIBE" (first and renewals), "UNSUBSCRIBE").
    size_t Requests(const std::string& method) const;
    bool WaitForRequests(const std::string& method, size_t count,
                         std::chrono::milliseconds limit) const;
    // The TCP connections accepted so far (it keeps them open between requests).
    size_t Connections() const;
    // Sends a NOTIFY to the subscriber (with `sid`, or the subscription's own) from the
    // publisher's namespace; the answer's
    // HTTP status, or -1 when there is no subscriber or no answer.
    int Notify(uint32_t seq, const std::string& body, const std::string& sid = std::string());
    // Lets the renewals held (hold_renewals) and those to come be answered.
    void ReleaseRenewals();

    // The HTTP side (called from the daemon's threads).
    unsigned OnRequest(MHD_Connection* connection, const std::string& method,
                       const std::string& path, std::string* body,
                       std::vector<std::pair<std::string, std::string>>* headers);
    void OnConnectionStarted();

private:
    void SsdpLoop();
    void Record(const std::string& method);
    // A NOTIFY to the subscriber's callback (state_lock_ held).
    std::string NotifyRequest(uint32_t seq, const std::string& body, const std::string& sid) const;
    unsigned OnSubscribe(MHD_Connection* connection,
                         std::vector<std::pair<std::string, std::string>>* headers);

    const std::string address_;
    const PublisherScript script_;
    const int namespace_;  // the network namespace it was started in
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
    int ssdp_socket_ = -1;
    int ssdp_wake_ = -1;
    std::thread ssdp_thread_;

    mutable std::mutex state_lock_;  // guards the request counts and the subscription
    mutable std::condition_variable state_changed_;
    std::map<std::string, size_t> requests_;
    size_t connections_ = 0;
    bool renewals_released_ = false;
    std::string sid_;
    std::string callback_host_;
    uint16_t callback_port_ = 0;
    std::string callback_path_;
};

}  // namespace upnptest
