// hostapd as the access point over a wired link, started in the access point's namespace of a
// peer network: the registrar toward an enrollee, or, with an access-point PIN, the enrollee
// toward a registrar. Each HostapdPeer writes a fresh configuration into a temporary folder of
// its own (with wps_state=1 hostapd rewrites its configuration file once it is configured),
// keeps hostapd's -dd output for failure messages, and stops hostapd by its pid.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "peer_testing/peer_network.h"

namespace krltest {

// The network that hostapd hands out as its credential, and how it takes part in the protocol.
struct ApNetwork {
    std::string ssid = "KrlPeerNet";
    std::string passphrase = "peer-Passphrase-7391";
    // Not empty: hostapd is also an enrollee toward an external registrar that knows this PIN.
    std::string apPin;
    // False: an unconfigured open network (wps_state=1), which a registrar configures. Without
    // WPA settings hostapd stops a configured run after M7, so a configured network has them.
    bool configured = true;
    // Not empty: hostapd serves its WFADevice over UPnP on this interface (which needs an IPv4
    // address).
    std::string upnpInterface;
};

// The pre-shared key derived from passphrase and SSID (PBKDF2-SHA1, 4096 rounds, 32 bytes) as 64
// lower-case hex digits: hostapd hands out this key in place of the passphrase.
std::string DerivedPsk(const ApNetwork& ap);

// The value of a "name=value" line of hostapd_cli get_config's answer; empty when it has none.
std::string ConfigValue(const std::string& config, const std::string& name);

class HostapdPeer {
public:
    HostapdPeer(const PeerNetwork& network, const ApNetwork& ap);
    ~HostapdPeer();
    HostapdPeer(const HostapdPeer&) = delete;
    HostapdPeer& operator=(const HostapdPeer&) = delete;

    // True once hostapd answers on its control interface: its packet socket is open by then.
    bool Ready() const { return ready_; }
    // Arms the registrar for any enrollee with this PIN, or for the push button.
    bool WpsPin(const std::string& pin);
    bool WpsPbc();
    // hostapd_cli wps_check_pin: hostapd's answer (the PIN when its checksum is right).
    std::string CheckPin(const std::string& pin);
    // hostapd_cli get_config: "name=value" lines of the running configuration; empty on failure.
    std::string GetConfig();
    // hostapd applies settings a registrar gave it after the exchange: get_config's answer once
    // it shows `name` with `value`, or its last answer after 5 s.
    std::string WaitForConfigValue(const std::string& name, const std::string& value);
    // Runs a hostapd_cli command; true when it ran and hostapd did not answer FAIL.
    bool Control(const std::vector<std::string>& command, std::string* answer = nullptr);
    // hostapd's debug output so far.
    std::string Log() const;
    // hostapd's process id, for tests that stop or pause it.
    pid_t Pid() const { return pid_; }

private:
    bool WaitUntilAnswering();

    const PeerNetwork& network_;
    std::filesystem::path directory_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace krltest
