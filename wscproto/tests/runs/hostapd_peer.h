// hostapd as the access point over a wired link, started in the test's namespace with a
// configuration file of its own: the registrar for an enrollee run, or, with an access-point PIN,
// the enrollee toward a registrar.
#pragma once

#include "peer_network.h"

#include <sys/types.h>
#include <string>

namespace wsctest {

// The network that hostapd hands out as its credential, and how it takes part in the protocol.
struct ApNetwork {
    std::string ssid = "KrlPeerNet";
    std::string passphrase = "peer-Passphrase-7391";
    // Not empty: hostapd is an enrollee toward an external registrar that knows this PIN.
    std::string apPin;
    // False: an unconfigured open network (wps_state=1), which a registrar configures.
    bool configured = true;
};

class HostapdPeer {
public:
    HostapdPeer(const PeerNetwork& network, const ApNetwork& ap);
    ~HostapdPeer();
    HostapdPeer(const HostapdPeer&) = delete;
    HostapdPeer& operator=(const HostapdPeer&) = delete;

    // True once hostapd answers on its control interface.
    bool Ready() const { return ready_; }
    bool WpsPin(const std::string& pin);
    bool WpsPbc();
    // The control interface's folder, for hostapd_cli -p.
    std::string ControlDirectory() const { return directory_ + "/ctrl"; }
    // hostapd_cli get_config: "name=value" lines of the running configuration; empty on failure.
    std::string GetConfig();
    // hostapd's debug output so far, for failure messages.
    std::string Log() const;

private:
    bool Control(const std::string& command, const std::string& argument = std::string(),
                 std::string* answer = nullptr);
    bool WaitUntilAnswering();

    const PeerNetwork& network_;
    std::string directory_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace wsctest
