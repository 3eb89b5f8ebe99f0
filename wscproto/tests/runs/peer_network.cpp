#include "peer_network.h"

#include "peer_command.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace wsctest {

MacAddress RandomMacAddress() {
    std::random_device random;
    MacAddress mac;
    for (uint8_t& byte : mac) byte = static_cast<uint8_t>(random());
    mac[0] = static_cast<uint8_t>((mac[0] & 0xFC) | 0x02);
    return mac;
}

std::string MacText(const MacAddress& mac) {
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    return text;
}

PeerNetwork::PeerNetwork(const std::string& tag)
    : m_apMac(RandomMacAddress()), m_stationMac(RandomMacAddress()) {
    std::string id = std::to_string(getpid()) + tag;
    m_apNamespace = "wscap" + id;
    m_stationNamespace = "wscsta" + id;
    // Interface names hold at most 15 characters.
    m_apInterface = ("wa" + id).substr(0, 15);
    m_stationInterface = ("ws" + id).substr(0, 15);
    m_ready = Create();
}

bool PeerNetwork::Create() {
    if (RunCommand({"ip", "netns", "add", m_apNamespace}) != 0) return false;
    if (RunCommand({"ip", "netns", "add", m_stationNamespace}) != 0) return false;
    if (RunCommand({"ip", "link", "add", m_apInterface, "address", MacText(m_apMac), "netns", m_apNamespace,
                    "type", "veth", "peer", "name", m_stationInterface, "address", MacText(m_stationMac),
                    "netns", m_stationNamespace}) != 0) {
        return false;
    }
    return RunCommand({"ip", "-n", m_apNamespace, "link", "set", m_apInterface, "up"}) == 0 &&
           RunCommand({"ip", "-n", m_stationNamespace, "link", "set", m_stationInterface, "up"}) == 0;
}

PeerNetwork::~PeerNetwork() {
    // Removing a namespace removes the veth end inside it, and with it the pair.
    RunCommand({"ip", "netns", "del", m_apNamespace});
    RunCommand({"ip", "netns", "del", m_stationNamespace});
}

bool PeerTestsPossible() { return geteuid() == 0; }

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

}  // namespace wsctest
