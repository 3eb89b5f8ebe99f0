/*
 * Finds an interface's address, mask and default gateway and serves them from a fixed copy.
 * ReadInterfaceAddresses chooses the network namespace, then ReadHere walks the system's address
 * list and takes the gateway from the route table, both as seen by the thread it runs on. IpInfo
 * only hands out what was read, so its answers do not follow later changes. An empty address
 * stands for one that was not found.
 */
#include "ip_info.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

namespace clientcore {
namespace {

// The bytes of an IPv4 or IPv6 socket address; empty for another family or none.
std::vector<uint8_t> BytesOf(const sockaddr* address) {
    if (address == nullptr) {
        return {};
    }
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v4->sin_addr);
        return {bytes, bytes + 4};
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v6->sin6_addr);
        return {bytes, bytes + 16};
    }
    return {};
}

// An IPv6 link-local address, which every interface has and no one reaches from elsewhere.
bool IsLinkLocalV6(const sockaddr* address) {
    // The family is tested first because the cast holds only for an IPv6 address.
    return address->sa_family == AF_INET6 &&
           IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

// The gateway of the IPv4 default route through `interface`, from the calling thread's namespace
// (/proc/thread-self/net/route: hexadecimal fields in the host's byte order).
WuIp6Address DefaultGateway(const std::string& interface) {
    std::ifstream routes("/proc/thread-self/net/route");
    std::string line;
    std::getline(routes, line);  // the header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string destination;
        std::string gateway;
        // A destination of eight zeros is the default route. Requiring eight digits for the
        // gateway keeps the parsed value within 32 bits.
        if (!(fields >> name >> destination >> gateway) || name != interface ||
            destination != "00000000" || gateway.size() != 8) {
            continue;
        }
        const uint32_t value = static_cast<uint32_t>(std::stoul(gateway, nullptr, 16));
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return WuIp6Address(bytes);
    }
    return {};
}

std::optional<InterfaceAddresses> ReadHere(const std::string& interface) {
    // Separates an unknown interface, which gives no result, from one without addresses, which
    // gives a result with empty fields.
    if (if_nametoindex(interface.c_str()) == 0) {
        return std::nullopt;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    InterfaceAddresses found;
    bool v4Found = false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may carry no address at all, so the null test must come before IsLinkLocalV6
        // reads the family. Once an IPv4 address is held, the remaining entries are passed over.
        if (entry->ifa_addr == nullptr || interface != entry->ifa_name || v4Found ||
            IsLinkLocalV6(entry->ifa_addr)) {
            continue;
        }
        const bool v4 = entry->ifa_addr->sa_family == AF_INET;
        std::vector<uint8_t> bytes = BytesOf(entry->ifa_addr);
        if (!bytes.empty() && (v4 || found.address.IsEmpty())) {
            found.address = WuIp6Address(bytes);
            found.mask = WuIp6Address(BytesOf(entry->ifa_netmask));
            v4Found = v4;
        }
    }
    freeifaddrs(list);
    found.gateway = DefaultGateway(interface);
    return found;
}

}  // namespace

std::optional<InterfaceAddresses> ReadInterfaceAddresses(const std::string& interface,
                                                         const std::string& netns) {
    if (netns.empty()) {
        return ReadHere(interface);
    }
    // The async policy is needed: a deferred task would run on the caller's thread, and setns
    // would leave that thread in the other namespace. Waiting in get keeps the captured references
    // valid.
    return std::async(std::launch::async,
                      [&]() -> std::optional<InterfaceAddresses> {
                          const int space =
                              open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
                          if (space < 0) {
                              return std::nullopt;
                          }
                          const bool entered = setns(space, CLONE_NEWNET) == 0;
                          // The thread stays in the namespace after the descriptor is closed, so
                          // it can be closed before the read and on failure alike.
                          close(space);
                          return entered ? ReadHere(interface) : std::nullopt;
                      })
        .get();
}

WcStatus IpInfo::GetIPAddress(WuIp6Address* address) {
    if (address == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *address = addresses_.address;
    return address->IsEmpty() ? WC_STATUS_NOT_FOUND : WC_STATUS_SUCCESS;
}

WcStatus IpInfo::GetSubnetMask(WuIp6Address* mask) {
    if (mask == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *mask = addresses_.mask;
    return mask->IsEmpty() ? WC_STATUS_NOT_FOUND : WC_STATUS_SUCCESS;
}

WcStatus IpInfo::GetGateway(WuIp6Address* gateway) {
    if (gateway == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *gateway = addresses_.gateway;
    return gateway->IsEmpty() ? WC_STATUS_NOT_FOUND : WC_STATUS_SUCCESS;
}

void IpInfo::Release() {
    // Requires an object created with new; the caller's pointer is invalid afterwards.
    delete this;
}

}  // namespace clientcore
