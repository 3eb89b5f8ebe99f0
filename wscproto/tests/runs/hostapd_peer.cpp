/*
 * Runs one hostapd process for the lifetime of a HostapdPeer. The constructor writes a
 * configuration into a fresh temporary directory, starts hostapd in the access point's network
 * namespace and polls until it answers. Later commands go through Control, which starts a
 * hostapd_cli process for each and judges its exit status and text. Configuration, log and control
 * socket share the directory, so the destructor stops the process before removing it.
 */
#include "hostapd_peer.h"

#include "peer_command.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace wsctest {
namespace {

// mkdtemp replaces the six X characters in place, so pattern holds the created name afterwards. An
// empty result means failure and keeps the constructor from starting anything.
std::string MakeTempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wschostapd.XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void WriteConfig(const std::string& path, const PeerNetwork& network, const ApNetwork& ap,
                 const std::string& controlDirectory) {
    std::ofstream config(path);
    config << "interface=" << network.ApInterface() << "\n"
           << "driver=wired\n"
           << "ctrl_interface=" << controlDirectory << "\n"
           << "ieee8021x=1\n"
           << "eapol_version=2\n"
           << "use_pae_group_addr=1\n"
           << "eap_server=1\n"
           << "ssid=" << ap.ssid << "\n";
    if (ap.configured) {
        config << "wpa=2\n"
               << "wpa_key_mgmt=WPA-PSK\n"
               << "wpa_pairwise=CCMP\n"
               << "wpa_passphrase=" << ap.passphrase << "\n";
    }
    if (!ap.apPin.empty())
        config << "ap_pin=" << ap.apPin << "\n";
    // The state follows the same flag as the WPA2 block above: 2 with a passphrase, 1 for the open
    // network.
    config << "wps_state=" << (ap.configured ? 2 : 1) << "\n"
           << "uuid=87654321-9abc-def0-1234-56789abcdef0\n"
           << "device_name=PeerAp\n"
           << "manufacturer=PeerMaker\n"
           << "model_name=WiredAp\n"
           << "model_number=1\n"
           << "serial_number=1\n"
           << "device_type=6-0050F204-1\n"
           << "config_methods=label display push_button keypad\n";
}

}  // namespace

HostapdPeer::HostapdPeer(const PeerNetwork& network, const ApNetwork& ap)
    : network_(network), directory_(MakeTempDirectory()) {
    // Returning here leaves pid_ at -1, which StopProcess ignores in the destructor.
    if (directory_.empty() || !network.Ready())
        return;
    std::string config = directory_ + "/hostapd.conf";
    WriteConfig(config, network, ap, directory_ + "/ctrl");
    // ip replaces itself with hostapd through exec, so pid_ is hostapd's own and StopProcess
    // signals it directly.
    pid_ = SpawnCommand({"ip", "netns", "exec", network.ApNamespace(), "hostapd", "-dd", config},
                        directory_ + "/hostapd.log");
    ready_ = pid_ > 0 && WaitUntilAnswering();
}

HostapdPeer::~HostapdPeer() {
    StopProcess(pid_);
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool HostapdPeer::WaitUntilAnswering() {
    // hostapd opens its control socket once the interface is set up; poll for it, bounded.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string answer;
        // The exit status is ignored: until the socket exists hostapd_cli fails, and only PONG
        // counts. The pauses add up to at most 100 x 50 ms = 5 s, plus the run time of the
        // commands.
        RunCommand(
            {"hostapd_cli", "-p", directory_ + "/ctrl", "-i", network_.ApInterface(), "ping"},
            &answer);
        if (answer.find("PONG") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool HostapdPeer::Control(const std::string& command, const std::string& argument,
                          std::string* answer) {
    std::vector<std::string> argv = {"hostapd_cli",          "-p",   directory_ + "/ctrl", "-i",
                                     network_.ApInterface(), command};
    // hostapd expects an enrollee UUID before the PIN; "any" accepts whichever enrollee uses it.
    if (command == "wps_pin")
        argv.push_back("any");
    if (!argument.empty())
        argv.push_back(argument);
    std::string text;
    // A reply containing FAIL counts as failure even with exit status 0. The text reaches the
    // caller either way.
    bool done = RunCommand(argv, &text) == 0 && text.find("FAIL") == std::string::npos;
    if (answer != nullptr)
        *answer = text;
    return done;
}

bool HostapdPeer::WpsPin(const std::string& pin) {
    return Control("wps_pin", pin);
}

bool HostapdPeer::WpsPbc() {
    return Control("wps_pbc");
}

std::string HostapdPeer::GetConfig() {
    std::string answer;
    return Control("get_config", std::string(), &answer) ? answer : std::string();
}

std::string HostapdPeer::Log() const {
    std::ifstream log(directory_ + "/hostapd.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

}  // namespace wsctest
