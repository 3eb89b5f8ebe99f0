// The control point's settings, read from the environment at each search or exchange:
// KRL_UPNP_INTERFACE (the interface to search on; unset: every IPv4 interface),
// KRL_UPNP_TIMEOUT_MS (connect and exchange timeout, default 10000) and KRL_UPNP_SEARCH_MS (how
// long a search collects answers, default 3000). Values out of range are ignored.
#pragma once

#include <chrono>
#include <string>

namespace upnp {

struct Settings {
    std::string interface;
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds search_window;
};

Settings ReadSettings();

}  // namespace upnp
