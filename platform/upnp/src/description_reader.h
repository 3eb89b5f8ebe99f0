// The device description a device serves at its LOCATION: the root device's texts and its
// services with their (unresolved) URLs. Embedded devices are not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upnp/upnp_device.h"

namespace upnp {

struct ServiceEntry {
    std::string type;
    std::string id;
    std::string scpd_url;
    std::string control_url;
    std::string event_url;
};

struct Description {
    DeviceRecord device;
    std::string url_base;  // <URLBase> when given, else empty (the LOCATION is the base)
    std::vector<ServiceEntry> services;
};

// Null when the document is out of bounds, has no root/device element, no UDN or type, or a
// service without id, type or control URL, or more than kMaxServices services.
std::optional<Description> ReadDescription(std::string_view body);

}  // namespace upnp
