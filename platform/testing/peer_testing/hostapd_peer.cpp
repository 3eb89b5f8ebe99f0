/*
 * Runs hostapd as a child process and steers it through hostapd_cli. The constructor makes a
 * temporary folder, writes the configuration, starts hostapd in the access point's namespace and
 * waits until it answers a ping. Later requests go through Control, which starts one hostapd_cli
 * per command on the socket in the folder's ctrl directory. The peer network is kept by reference
 * and must outlive the peer.
 */
#include "peer_testing/hostapd_peer.h"

#include <openssl/evp.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "peer_testing/child_process.h"
#include "peer_testing/wait_for_file.h"

namespace krltest {
namespace {

using namespace std::chrono_literals;

std::filesystem::path MakeTempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "krl-hostapd.XXXXXX").string();
    // mkdtemp fills in the X characters in place, so pattern then holds the real path. An empty
    // path tells the constructor not to start anything.
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void WriteConfig(const std::filesystem::path& path, const PeerNetwork& network, const ApNetwork& ap,
                 const std::filesystem::path& control) {
    // The stream is flushed and closed on return, so the file is complete before hostapd starts
    // and reads it.
    std::ofstream config(path);
    config << "interface=" << network.ApInterface() << "\n"
           << "driver=wired\n"
           << "ctrl_interface=" << control.string() << "\n"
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
    if (!ap.upnpInterface.empty())
        config << "upnp_iface=" << ap.upnpInterface << "\nfriendly_name=PeerAp UPnP\n";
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

std::string DerivedPsk(const ApNetwork& ap) {
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC_SHA1(ap.passphrase.data(), static_cast<int>(ap.passphrase.size()),
                           reinterpret_cast<const unsigned char*>(ap.ssid.data()),
                           static_cast<int>(ap.ssid.size()), 4096, sizeof key, key);
    std::string text;
    // Two digits and the terminating zero. The padding keeps small bytes at two digits, 0x0a as
    // "0a", so 32 bytes give 64 characters.
    char digits[3];
    for (unsigned char byte : key) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::string ConfigValue(const std::string& config, const std::string& name) {
    std::istringstream lines(config);
    for (std::string line; std::getline(lines, line);) {
        // Matches only at the start of the line and with the equals sign: "ssid" finds
        // "ssid=KrlPeerNet" and returns what follows the fifth character, but does not match a
        // "bssid=" line. The first match wins.
        if (line.rfind(name + "=", 0) == 0)
            return line.substr(name.size() + 1);
    }
    return std::string();
}

HostapdPeer::HostapdPeer(const PeerNetwork& network, const ApNetwork& ap)
    : network_(network), directory_(MakeTempDirectory()) {
    // Leaves pid_ at -1 and ready_ false, which the destructor copes with and callers see through
    // Ready.
    if (directory_.empty() || !network.Ready())
        return;
    const std::filesystem::path config = directory_ / "hostapd.conf";
    std::filesystem::create_directories(directory_ / "ctrl");
    WriteConfig(config, network, ap, directory_ / "ctrl");
    // `ip netns exec` replaces itself with the program it runs, so this pid is hostapd's own and
    // signals reach it directly.
    pid_ = SpawnCommand(
        {"ip", "netns", "exec", network.ApNamespace(), "hostapd", "-dd", config.string()},
        directory_ / "hostapd.log");
    ready_ = pid_ > 0 && WaitUntilAnswering();
}

HostapdPeer::~HostapdPeer() {
    // hostapd has to end before its folder goes, since its log, configuration and socket lie
    // there. StopProcess ignores a pid of -1.
    StopProcess(pid_);
    if (!directory_.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool HostapdPeer::WaitUntilAnswering() {
    // hostapd makes its control socket once the interface is set up.
    if (!WaitForEntry(directory_ / "ctrl", network_.ApInterface(), 10s))
        return false;
    std::string answer;
    // The socket's entry shows only that it was made; the PONG proves that hostapd answers on it.
    return Control({"ping"}, &answer) && answer.find("PONG") != std::string::npos;
}

bool HostapdPeer::Control(const std::vector<std::string>& command, std::string* answer) {
    std::vector<std::string> argv = {"hostapd_cli", "-p", (directory_ / "ctrl").string(), "-i",
                                     network_.ApInterface()};
    argv.insert(argv.end(), command.begin(), command.end());
    std::string text;
    // A refused command is recognised by its text as well as by the exit status. FAIL anywhere in
    // the answer counts, and the answer is handed over even then.
    const bool done = RunCommand(argv, &text) == 0 && text.find("FAIL") == std::string::npos;
    if (answer != nullptr)
        *answer = text;
    return done;
}

bool HostapdPeer::WpsPin(const std::string& pin) {
    return Control({"wps_pin", "any", pin});
}

bool HostapdPeer::WpsPbc() {
    return Control({"wps_pbc"});
}

std::string HostapdPeer::CheckPin(const std::string& pin) {
    std::string answer;
    // The result is ignored on purpose of the return value: a refusal reaches the caller as
    // hostapd's own text.
    Control({"wps_check_pin", pin}, &answer);
    return answer;
}

std::string HostapdPeer::GetConfig() {
    std::string answer;
    return Control({"get_config"}, &answer) ? answer : std::string();
}

std::string HostapdPeer::WaitForConfigValue(const std::string& name, const std::string& value) {
    std::string config;
    // 100 attempts with 50 ms between them make the 5 s, and the hostapd_cli runs come on top. An
    // empty `value` matches at once if the name is missing or the request failed, because
    // ConfigValue answers empty for both.
    for (int attempt = 0; attempt < 100; ++attempt) {
        config = GetConfig();
        if (ConfigValue(config, name) == value)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return config;
}

std::string HostapdPeer::Log() const {
    return ReadText(directory_ / "hostapd.log");
}

}  // namespace krltest
