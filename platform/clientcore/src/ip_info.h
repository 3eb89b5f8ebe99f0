// The IP information of the Linux interface a bridged adapter stands for, read when it is asked
// for: the interface's first IPv4 address (else its first IPv6 one that is not link-local) with
// its mask, and the IPv4 default route's gateway through the interface. An interface in another
// network namespace is read by a helper thread inside that namespace, so no other thread of the
// process moves.
#pragma once

#include <optional>
#include <string>

#include "clientcore/clientcore.h"

namespace clientcore {

struct InterfaceAddresses {
    WuIp6Address address;
    WuIp6Address mask;
    WuIp6Address gateway;
};

// None when the namespace or the interface does not exist.
std::optional<InterfaceAddresses> ReadInterfaceAddresses(const std::string& interface,
                                                         const std::string& netns);

class IpInfo final : public WcIpInfo {
public:
    explicit IpInfo(InterfaceAddresses addresses) : addresses_(std::move(addresses)) {}
    // WC_STATUS_NOT_FOUND for an address the interface does not have.
    WcStatus GetIPAddress(WuIp6Address* address) override;
    WcStatus GetSubnetMask(WuIp6Address* mask) override;
    WcStatus GetGateway(WuIp6Address* gateway) override;
    void Release() override;

private:
    const InterfaceAddresses addresses_;
};

}  // namespace clientcore
