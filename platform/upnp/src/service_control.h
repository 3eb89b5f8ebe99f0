// A service's actions: the SCPD fetched once, on first use, and each action sent as a SOAP
// request built from the SCPD's argument order and types, the answer read back into VARIANTs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/variant.h"
#include "http_client.h"
#include "scpd_reader.h"
#include "service_endpoint.h"

namespace upnp {

class ServiceControl {
public:
    explicit ServiceControl(ServiceEndpoint endpoint) : endpoint_(std::move(endpoint)) {}

    const ServiceEndpoint& Endpoint() const { return endpoint_; }
    // The SCPD, fetched on the first call and shared by every later one; a failure result when
    // it cannot be had.
    HRESULT Description(std::shared_ptr<const Scpd>* scpd);
    // `in` in the SCPD's order (none for an action without in-arguments); `out` receives the
    // out-arguments in order.
    HRESULT Invoke(const std::string& action, const std::vector<ComVariant>& in,
                   std::vector<ComVariant>* out);
    // The HTTP status of the last action's answer, 0 before one.
    long LastStatus() const;
    // An exchange with the service's device (its SCPD, actions and subscription).
    HttpAnswer Exchange(const HttpRequest& request) { return session_.Exchange(request); }

private:
    const ServiceEndpoint endpoint_;
    HttpSession session_;
    mutable std::mutex state_lock_;  // guards the two below; not held across an exchange
    std::shared_ptr<const Scpd> scpd_;
    long last_status_ = 0;
};

}  // namespace upnp
