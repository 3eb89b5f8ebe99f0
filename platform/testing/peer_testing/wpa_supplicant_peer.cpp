/*
 * Writes a one-network WSC enrollee configuration holding the PIN and runs wpa_supplicant on it
 * with the wired driver in the station's namespace. There is no control socket here: progress is
 * read from the log file that receives the process's output, by WaitForLog and Log.
 */
#include "peer_testing/wpa_supplicant_peer.h"

#include <stdlib.h>

#include <fstream>

#include "peer_testing/child_process.h"
#include "peer_testing/wait_for_file.h"

namespace krltest {

WpaSupplicantPeer::WpaSupplicantPeer(const PeerNetwork& network, const std::string& pin,
                                     bool debug) {
    std::string pattern = (std::filesystem::temp_directory_path() / "krl-wpas.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || !network.Ready())
        return;
    directory_ = pattern;
    const std::filesystem::path config = directory_ / "wpa_supplicant.conf";
    // The PIN is inserted as given inside the quoted phase1 value, so "12345670" yields
    // phase1="pin=12345670".
    std::ofstream(config) << "ap_scan=0\neapol_version=2\nnetwork={\n  key_mgmt=IEEE8021X\n"
                          << "  eap=WSC\n  identity=\"WFA-SimpleConfig-Enrollee-1-0\"\n"
                          << "  phase1=\"pin=" << pin << "\"\n  eapol_flags=0\n}\n";
    std::vector<std::string> argv = {
        "ip",           "netns",   "exec", network.StationNamespace(), "wpa_supplicant",
        "-t",           "-Dwired", "-i",   network.StationInterface(), "-c",
        config.string()};
    if (debug)
        argv.push_back("-dd");
    pid_ = SpawnCommand(argv, directory_ / "wpa_supplicant.log");
}

WpaSupplicantPeer::~WpaSupplicantPeer() {
    StopProcess(pid_);
    if (!directory_.empty()) {
        // With an error_code, a failed removal is not thrown out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool WpaSupplicantPeer::WaitForLog(const std::string& text, std::chrono::milliseconds limit) const {
    // Without a started process this returns false at once instead of using up the limit.
    return pid_ > 0 && WaitForText(directory_ / "wpa_supplicant.log", text, limit);
}

std::string WpaSupplicantPeer::Log() const {
    return ReadText(directory_ / "wpa_supplicant.log");
}

}  // namespace krltest
