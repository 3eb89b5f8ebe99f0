// hostapd as the access point's registrar over a wired link, started in the test's namespace.
#pragma once

#include "peer_network.h"

#include <string>
#include <sys/types.h>

namespace wsctest {

// The network that hostapd hands out as its credential.
struct ApNetwork {
    std::string ssid = "KrlPeerNet";
    std::string passphrase = "peer-Passphrase-7391";
};

class HostapdPeer {
public:
    HostapdPeer(const PeerNetwork& network, const ApNetwork& ap);
    ~HostapdPeer();
    HostapdPeer(const HostapdPeer&) = delete;
    HostapdPeer& operator=(const HostapdPeer&) = delete;

    // True once hostapd answers on its control interface.
    bool Ready() const { return m_ready; }
    bool WpsPin(const std::string& pin);
    bool WpsPbc();
    // The control interface's folder, for hostapd_cli -p.
    std::string ControlDirectory() const { return m_directory + "/ctrl"; }
    // hostapd's debug output so far, for failure messages.
    std::string Log() const;

private:
    bool Control(const std::string& command, const std::string& argument = std::string());
    bool WaitUntilAnswering();

    const PeerNetwork& m_network;
    std::string m_directory;
    pid_t m_pid = -1;
    bool m_ready = false;
};

}  // namespace wsctest
