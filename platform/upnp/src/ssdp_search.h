// An SSDP search: the M-SEARCH sent to 239.255.255.250:1900 from each search address, and the
// answers collected until the window ends, one per UDN, at most kMaxDevices.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ssdp_message.h"

namespace upnp {

struct SearchHit {
    std::string device_address;  // where the answer came from (dotted IPv4)
    std::string local_address;   // the search address it came to
    SsdpMessage answer;
};

// The IPv4 addresses of the interface named `interface`, or of every multicast-capable IPv4
// interface that is up when it is empty.
std::vector<std::string> SearchAddresses(const std::string& interface);

// Answers whose ST is `target`; with `first_only` the search ends at the first.
std::vector<SearchHit> Search(const std::string& target, std::chrono::milliseconds window,
                              const std::string& interface, bool first_only);

}  // namespace upnp
