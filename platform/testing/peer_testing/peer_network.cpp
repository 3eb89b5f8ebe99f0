/*
 * Builds the two namespaces and the veth pair by running ip commands in sequence, stopping at the
 * first that fails. The constructor settles addresses and names before Create uses them and keeps
 * the outcome in ready_; the destructor deletes both namespaces whatever that outcome was.
 */
#include "peer_testing/peer_network.h"

#include <unistd.h>

#include <cstdio>
#include <random>

#include "peer_testing/child_process.h"

namespace krltest {

MacAddress RandomMacAddress() {
    std::random_device random;
    MacAddress mac;
    for (uint8_t& byte : mac)
        byte = static_cast<uint8_t>(random());
    // Clears the multicast bit and sets the locally administered one: 0xFF becomes 0xFE, 0x01
    // becomes 0x02.
    mac[0] = static_cast<uint8_t>((mac[0] & 0xFC) | 0x02);
    return mac;
}

std::string MacText(const MacAddress& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

PeerNetwork::PeerNetwork(const std::string& tag)
    : ap_mac_(RandomMacAddress()), station_mac_(RandomMacAddress()) {
    const std::string id = std::to_string(getpid()) + tag;
    ap_namespace_ = "krlap" + id;
    station_namespace_ = "krlsta" + id;
    // Interface names hold at most 15 characters.
    ap_interface_ = ("ka" + id).substr(0, 15);
    // With a seven-digit process id the cut leaves six characters of the tag; the namespace names
    // keep it whole.
    station_interface_ = ("ks" + id).substr(0, 15);
    ready_ = Create();
}

bool PeerNetwork::Run(const std::vector<std::string>& argv) {
    if (RunCommand(argv) == 0)
        return true;
    // The prefix goes in only while error_ is empty, so the text reads "failed: ip netns add ...".
    for (const std::string& arg : argv)
        error_ += (error_.empty() ? "failed: " : " ") + arg;
    return false;
}

bool PeerNetwork::Create() {
    // Both namespaces must exist before the link command places an end in each.
    return Run({"ip", "netns", "add", ap_namespace_}) &&
           Run({"ip", "netns", "add", station_namespace_}) &&
           Run({"ip", "link", "add", ap_interface_, "address", MacText(ap_mac_), "netns",
                ap_namespace_, "type", "veth", "peer", "name", station_interface_, "address",
                MacText(station_mac_), "netns", station_namespace_}) &&
           Run({"ip", "-n", ap_namespace_, "link", "set", ap_interface_, "up"}) &&
           Run({"ip", "-n", station_namespace_, "link", "set", station_interface_, "up"});
}

PeerNetwork::~PeerNetwork() {
    // Removing a namespace removes the veth end inside it, and with it the pair.
    RunCommand({"ip", "netns", "del", ap_namespace_});
    RunCommand({"ip", "netns", "del", station_namespace_});
}

}  // namespace krltest
