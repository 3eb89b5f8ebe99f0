// HTTP exchanges with a device through libcurl: plain http only, no redirects, no proxy, connect
// and whole-exchange timeouts, the answer's headers and body bounded.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com/hresult.h"

namespace upnp {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, SUBSCRIBE, UNSUBSCRIBE
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent when not empty
    std::chrono::milliseconds timeout{0};
};

struct HttpAnswer {
    // S_OK when an answer came (whatever its status); UPNP_E_DEVICE_TIMEOUT when the exchange
    // timed out; UPNP_E_TRANSPORT_ERROR when it failed; UPNP_E_ERROR_PROCESSING_RESPONSE when the
    // answer broke a bound (kMaxBodyBytes, kMaxHeaderCount, kMaxHeaderBytes).
    HRESULT result = S_OK;
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header with this name (compared ignoring case); empty when absent.
    std::string Header(std::string_view name) const;
};

struct CurlEasyDeleter {
    void operator()(CURL* easy) const;
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// One exchange on a handle of its own (a device's description, found once).
HttpAnswer HttpExchange(const HttpRequest& request);

// A service's exchanges: libcurl handles kept for the next exchange, so that each one skips the
// handle's set-up and reuses a connection the device keeps open (briefly: kKeptConnectionAge).
// Thread-safe; concurrent exchanges each take a handle of their own.
class HttpSession {
public:
    HttpSession() = default;
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpAnswer Exchange(const HttpRequest& request);

private:
    std::mutex lock_;
    std::vector<CurlEasy> idle_;  // at most kMaxIdleHandles
};

}  // namespace upnp
