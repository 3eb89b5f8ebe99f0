// wpa_supplicant as an external registrar over UPnP in the station's namespace of a peer network
// (-Dnone on the station's interface, which needs an IPv4 address), driven through its control
// socket: commands answered in order, and the control events it sends once attached, kept until
// a caller waits for them. Its configuration and sockets live in a temporary folder of its own;
// it is stopped by its pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>

#include "peer_testing/peer_network.h"

namespace krltest {

class WpaErPeer {
public:
    explicit WpaErPeer(const PeerNetwork& network);
    ~WpaErPeer();
    WpaErPeer(const WpaErPeer&) = delete;
    WpaErPeer& operator=(const WpaErPeer&) = delete;

    // True once the control socket answers and the events are attached.
    bool Ready() const { return socket_ >= 0; }
    // Sends a command and returns its answer ("FAIL" on a failure); empty when none came.
    std::string Command(const std::string& command);
    // Drops the events received so far, so that a wait sees only those that follow.
    void ClearEvents();
    // The first event (without its "<level>" prefix) that starts with `prefix`, or empty after
    // `limit`; events before it are dropped.
    std::string WaitForEvent(const std::string& prefix, std::chrono::milliseconds limit);
    std::string Log() const;

private:
    bool Open(const std::filesystem::path& server);
    // Receives one message within `limit`; events go to events_, the answer is returned.
    bool Receive(std::chrono::milliseconds limit, std::string* answer);

    std::filesystem::path directory_;
    pid_t pid_ = -1;
    int socket_ = -1;
    std::deque<std::string> events_;
};

}  // namespace krltest
