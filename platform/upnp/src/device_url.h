// URLs a device gives: resolved against the description's base, and accepted only when they are
// plain http to the address the device's SSDP answer came from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace upnp {

// `relative` resolved against `base` (an absolute http URL). Null when either does not parse,
// the result is not http, or its host is not the IPv4 address `device_address` (dotted text).
std::optional<std::string> DeviceUrl(std::string_view base, std::string_view relative,
                                     std::string_view device_address);

}  // namespace upnp
