// One HTTP exchange with a device through libcurl: plain http only, no redirects, no proxy,
// connect and whole-exchange timeouts, the answer's headers and body bounded.
#pragma once

#include <chrono>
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

HttpAnswer HttpExchange(const HttpRequest& request);

}  // namespace upnp
