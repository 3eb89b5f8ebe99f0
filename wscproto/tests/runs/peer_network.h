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

    bool Ready() const { return m_ready; }
    const std::string& ApNamespace() const { return m_apNamespace; }
    const std::string& StationNamespace() const { return m_stationNamespace; }
    const std::string& ApInterface() const { return m_apInterface; }
    const std::string& StationInterface() const { return m_stationInterface; }
    const MacAddress& ApMac() const { return m_apMac; }
    const MacAddress& StationMac() const { return m_stationMac; }

private:
    bool Create();

    std::string m_apNamespace;
    std::string m_stationNamespace;
    std::string m_apInterface;
    std::string m_stationInterface;
    MacAddress m_apMac;
    MacAddress m_stationMac;
    bool m_ready = false;
};

// True when peer tests can run: root. A test that cannot run skips only outside CI.
bool PeerTestsPossible();
bool UnderCi();

}  // namespace wsctest
