// Where one service of a found device is reached: its URLs (resolved and checked against the
// device's address) and the addresses of the search that found it.
#pragma once

#include <string>

namespace upnp {

struct ServiceEndpoint {
    std::string type;
    std::string id;
    std::string scpd_url;
    std::string control_url;
    std::string event_url;       // empty when the service sends no events
    std::string device_address;  // the SSDP answer's source
    std::string local_address;   // the search address the answer came to
    std::string udn;
};

}  // namespace upnp
