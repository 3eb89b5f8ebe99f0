// IPv4 on a peer network, for UPnP peer tests: an address on each veth end (and a second one on
// the access point's, for a host that is not the device), the route 239.0.0.0/8 on both ends for
// SSDP multicast, and the calling thread moved into the station's namespace while the object
// lives, so that the control point under test (and every thread it starts) runs there.
#pragma once

#include <functional>
#include <string>

#include "peer_testing/peer_network.h"

namespace krltest {

class Ipv4PeerNetwork {
public:
    static constexpr const char* kApAddress = "10.118.0.1";
    static constexpr const char* kOtherApAddress = "10.118.0.3";
    static constexpr const char* kStationAddress = "10.118.0.2";

    explicit Ipv4PeerNetwork(const PeerNetwork& network);
    ~Ipv4PeerNetwork();
    Ipv4PeerNetwork(const Ipv4PeerNetwork&) = delete;
    Ipv4PeerNetwork& operator=(const Ipv4PeerNetwork&) = delete;

    bool Ready() const { return ready_; }
    // Runs `work` on a thread of its own inside the access point's namespace and waits for it;
    // threads that `work` starts stay in that namespace.
    void InApNamespace(const std::function<void()>& work) const;

private:
    const PeerNetwork& network_;
    int home_ = -1;  // the calling thread's namespace before
    bool ready_ = false;
};

}  // namespace krltest
