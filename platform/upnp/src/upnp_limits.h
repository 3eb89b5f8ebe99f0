// Bounds on everything a device sends and on how long the control point waits for it.
#pragma once

#include <chrono>
#include <cstddef>

namespace upnp {

// Bodies: descriptions, service descriptions, SOAP answers, NOTIFY bodies.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;
// Header lines of an HTTP answer or request, and the length of one.
inline constexpr size_t kMaxHeaderCount = 48;
inline constexpr size_t kMaxHeaderBytes = 2048;
// XML documents: element nesting and the number of nodes of any kind.
inline constexpr size_t kMaxXmlDepth = 24;
inline constexpr size_t kMaxXmlNodes = 2048;
// An SSDP datagram, and the devices kept from one search.
inline constexpr size_t kMaxDatagramBytes = 2048;
inline constexpr size_t kMaxDevices = 16;
// Per description: services, actions per service, arguments per action, state variables.
inline constexpr size_t kMaxServices = 16;
inline constexpr size_t kMaxActions = 64;
inline constexpr size_t kMaxArguments = 16;
inline constexpr size_t kMaxStateVariables = 128;
// Events held back while an earlier SEQ is missing; the NOTIFY listener's connections.
inline constexpr size_t kMaxHeldEvents = 16;
inline constexpr unsigned kMaxConnectionsPerAddress = 4;
inline constexpr unsigned kMaxConnections = 32;
inline constexpr unsigned kConnectionTimeoutSeconds = 5;

// Connect and whole-request timeout of every HTTP exchange (below the registration protocol's
// 15 s state timers); KRL_UPNP_TIMEOUT_MS sets another.
inline constexpr std::chrono::milliseconds kDefaultTimeout{10000};
// How long a search collects answers (MX is one second less); KRL_UPNP_SEARCH_MS sets another.
inline constexpr std::chrono::milliseconds kDefaultSearchWindow{3000};
// libcurl handles a service keeps for its next exchanges, and how long a connection the device
// leaves open is kept for reuse (well below the idle timeouts of HTTP servers).
inline constexpr size_t kMaxIdleHandles = 2;
inline constexpr std::chrono::seconds kKeptConnectionAge{2};
// AddCallback waits this long for the subscription's initial event.
inline constexpr std::chrono::milliseconds kInitialEventWait{2000};

}  // namespace upnp
