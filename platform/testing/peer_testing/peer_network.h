// Two network namespaces joined by a veth pair, made for one peer test and removed with it: the
// access point's end (where hostapd runs) and the station's end (where the client runs or is
// bridged).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace krltest {

using MacAddress = std::array<uint8_t, 6>;

// A fresh locally administered unicast address. hostapd ignores an EAPOL-Start from a station
// whose previous run ended less than about 5 s before, so every run's station takes a fresh one.
MacAddress RandomMacAddress();
std::string MacText(const MacAddress& mac);

class PeerNetwork {
public:
    // The process id in every name keeps parallel test programs apart; `tag` keeps the networks
    // of one process apart.
    explicit PeerNetwork(const std::string& tag = std::string());
    ~PeerNetwork();
    PeerNetwork(const PeerNetwork&) = delete;
    PeerNetwork& operator=(const PeerNetwork&) = delete;

    bool Ready() const { return ready_; }
    // The command that failed while the network was made, for failure messages.
    const std::string& Error() const { return error_; }
    const std::string& ApNamespace() const { return ap_namespace_; }
    const std::string& StationNamespace() const { return station_namespace_; }
    const std::string& ApInterface() const { return ap_interface_; }
    const std::string& StationInterface() const { return station_interface_; }
    // Both ends' addresses are fresh for each network.
    const MacAddress& ApMac() const { return ap_mac_; }
    const MacAddress& StationMac() const { return station_mac_; }

private:
    bool Create();
    bool Run(const std::vector<std::string>& argv);

    std::string ap_namespace_;
    std::string station_namespace_;
    std::string ap_interface_;
    std::string station_interface_;
    MacAddress ap_mac_;
    MacAddress station_mac_;
    std::string error_;
    bool ready_ = false;
};

}  // namespace krltest
