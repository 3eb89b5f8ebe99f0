/*
 * Builds and tears down the isolated link a peer test runs over, by calling the ip tool through
 * RunCommand. The constructor picks names and addresses first, then Create uses them, and the
 * outcome is kept for Ready(), the place where a failed command shows. The destructor deletes both
 * namespaces, also when Create stopped halfway.
 */
#include "peer_network.h"

#include "peer_command.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace wsctest {

MacAddress RandomMacAddress() {
    std::random_device random;
    MacAddress mac;
    for (uint8_t& byte : mac)
        byte = static_cast<uint8_t>(random());
    // Clears the two low bits, then sets the locally administered one, so the multicast bit stays
    // clear: 0xFF becomes 0xFE and 0x01 becomes 0x02.
    mac[0] = static_cast<uint8_t>((mac[0] & 0xFC) | 0x02);
    return mac;
}

std::string MacText(const MacAddress& mac) {
    // Twelve digits, five colons and the terminating null make 18.
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

PeerNetwork::PeerNetwork(const std::string& tag)
    : ap_mac_(RandomMacAddress()), station_mac_(RandomMacAddress()) {
    std::string id = std::to_string(getpid()) + tag;
    ap_namespace_ = "wscap" + id;
    station_namespace_ = "wscsta" + id;
    // Interface names hold at most 15 characters.
    ap_interface_ = ("wa" + id).substr(0, 15);
    station_interface_ = ("ws" + id).substr(0, 15);
    ready_ = Create();
}

bool PeerNetwork::Create() {
    if (RunCommand({"ip", "netns", "add", ap_namespace_}) != 0)
        return false;
    if (RunCommand({"ip", "netns", "add", station_namespace_}) != 0)
        return false;
    // Both ends are created straight inside their namespaces, which therefore have to exist by
    // now.
    if (RunCommand({"ip", "link", "add", ap_interface_, "address", MacText(ap_mac_), "netns",
                    ap_namespace_, "type", "veth", "peer", "name", station_interface_, "address",
                    MacText(station_mac_), "netns", station_namespace_}) != 0) {
        return false;
    }
    return RunCommand({"ip", "-n", ap_namespace_, "link", "set", ap_interface_, "up"}) == 0 &&
           RunCommand({"ip", "-n", station_namespace_, "link", "set", station_interface_, "up"}) ==
               0;
}

PeerNetwork::~PeerNetwork() {
    // Removing a namespace removes the veth end inside it, and with it the pair.
    RunCommand({"ip", "netns", "del", ap_namespace_});
    RunCommand({"ip", "netns", "del", station_namespace_});
}

bool PeerTestsPossible() {
    return geteuid() == 0;
}

bool UnderCi() {
    const char* ci = std::getenv("CI");
    // A variable that is set but empty counts as not set.
    return ci != nullptr && *ci != '\0';
}

}  // namespace wsctest
