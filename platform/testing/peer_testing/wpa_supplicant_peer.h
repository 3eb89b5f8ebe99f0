// wpa_supplicant as a wired enrollee in the station's namespace of a peer network: the reference
// client, run against hostapd with the same PIN. Its configuration lives in a temporary folder of
// its own; its output (with timestamps) is kept; it is stopped by its pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "peer_testing/peer_network.h"

namespace krltest {

class WpaSupplicantPeer {
public:
    // `debug` adds -dd; without it the output holds the control events (EAP-STARTED,
    // WPS-SUCCESS, ...) only.
    WpaSupplicantPeer(const PeerNetwork& network, const std::string& pin, bool debug = true);
    ~WpaSupplicantPeer();
    WpaSupplicantPeer(const WpaSupplicantPeer&) = delete;
    WpaSupplicantPeer& operator=(const WpaSupplicantPeer&) = delete;

    bool Started() const { return pid_ > 0; }
    // Its process id (for measurements of the process), or -1.
    pid_t Pid() const { return pid_; }
    // True once the output holds `text`; false after `limit` without it.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) const;
    std::string Log() const;

private:
    std::filesystem::path directory_;
    pid_t pid_ = -1;
};

}  // namespace krltest
