// Two network namespaces joined by a veth pair, made for one peer test and removed with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wsctest {

using MacAddress = std::array<uint8_t, 6>;

// A fresh locally administered unicast address, so that a peer never sees one station twice.
MacAddress RandomMacAddress();
std::string MacText(const MacAddress& mac);

class PeerNetwork {
public:
    // tag keeps the names of tests in one process apart; the pid keeps processes apart.
    explicit PeerNetwork(const std::string& tag);
    ~PeerNetwork();
    PeerNetwork(const PeerNetwork&) = delete;
    PeerNetwork& operator=(const PeerNetwork&) = delete;

    bool Ready() const { return ready_; }
    const std::string& ApNamespace() const { return ap_namespace_; }
    const std::string& StationNamespace() const { return station_namespace_; }
    const std::string& ApInterface() const { return ap_interface_; }
    const std::string& StationInterface() const { return station_interface_; }
    const MacAddress& ApMac() const { return ap_mac_; }
    const MacAddress& StationMac() const { return station_mac_; }

private:
    bool Create();

    std::string ap_namespace_;
    std::string station_namespace_;
    std::string ap_interface_;
    std::string station_interface_;
    MacAddress ap_mac_;
    MacAddress station_mac_;
    bool ready_ = false;
};

// True when peer tests can run: root. A test that cannot run skips only outside CI.
bool PeerTestsPossible();
bool UnderCi();

}  // namespace wsctest
