// SSDP datagrams the control point reads: a device's answer to an M-SEARCH
// ("HTTP/1.1 200 OK") and a device's announcement ("NOTIFY * HTTP/1.1", ssdp:alive or
// ssdp:byebye).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace upnp {

struct SsdpMessage {
    bool announcement = false;  // NOTIFY, else a search answer
    std::string location;       // LOCATION (answers and ssdp:alive)
    std::string target;         // ST of an answer, NT of an announcement
    std::string subtype;        // NTS of an announcement
    std::string udn;            // the USN up to "::", "uuid:..."
};

// Null when the start line is neither, a header line is malformed or too long, there are more
// than kMaxHeaderCount headers, the USN does not begin with "uuid:", or an answer lacks its
// LOCATION or ST.
std::optional<SsdpMessage> ReadSsdpMessage(std::string_view datagram);

// The M-SEARCH for `target` with the given MX (seconds).
std::string BuildSearch(std::string_view target, int mx);

}  // namespace upnp
