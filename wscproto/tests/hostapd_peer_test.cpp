// Our enrollee against hostapd's registrar over a veth pair: EAPOL-Start, identity, WSC_Start,
// then our M1, framed by this layer, answered by an M2 that our validator accepts; the exchange
// goes on to M8 and its credential. hostapd runs in a namespace of its own, our raw socket in
// another; everything made here is removed again, also on failure.
#include "eapol_frame.h"
#include "sc_protocol.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr BYTE kPaeGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
constexpr char kPin[] = "12345670";
constexpr char kSsid[] = "KrlPeerTest";
constexpr char kPassphrase[] = "peer-test-passphrase";

pid_t Spawn(const std::vector<std::string>& args, const std::string& outputPath) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs a command to its end; its exit status, and its output appended to `log`.
int RunCommand(const std::vector<std::string>& args, const std::string& log) {
    const pid_t pid = Spawn(args, log);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class HostapdPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0 && std::getenv("CI") == nullptr) {
            GTEST_SKIP() << "needs root";
        }
        const std::string id = std::to_string(getpid());
        ap_namespace_ = "wscp-ap-" + id;
        sta_namespace_ = "wscp-sta-" + id;
        ap_link_ = "wsh" + id;
        sta_link_ = "wsq" + id;
        char dir[] = "/tmp/wscproto-peer-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        log_ = dir_ + "/commands.log";
        ASSERT_EQ(RunCommand({"ip", "netns", "add", ap_namespace_}, log_), 0) << ReadFile(log_);
        made_ap_ = true;
        ASSERT_EQ(RunCommand({"ip", "netns", "add", sta_namespace_}, log_), 0) << ReadFile(log_);
        made_sta_ = true;
        ASSERT_EQ(RunCommand({"ip", "link", "add", sta_link_, "netns", sta_namespace_, "type",
                              "veth", "peer", "name", ap_link_, "netns", ap_namespace_},
                             log_),
                  0)
            << ReadFile(log_);
        ASSERT_EQ(RunCommand({"ip", "-n", ap_namespace_, "link", "set", ap_link_, "up"}, log_), 0);
        ASSERT_EQ(RunCommand({"ip", "-n", sta_namespace_, "link", "set", sta_link_, "up"}, log_),
                  0);
        StartHostapd();
        OpenSocket();
    }

    void TearDown() override {
        if (socket_ >= 0) {
            close(socket_);
        }
        if (hostapd_ > 0) {
            kill(hostapd_, SIGTERM);
            waitpid(hostapd_, nullptr, 0);
        }
        if (made_sta_) {
            RunCommand({"ip", "netns", "del", sta_namespace_}, log_);
        }
        if (made_ap_) {
            RunCommand({"ip", "netns", "del", ap_namespace_}, log_);  // takes the veth pair with it
        }
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    void StartHostapd() {
        const std::string config = dir_ + "/hostapd.conf";
        std::ofstream out(config);
        out << "interface=" << ap_link_ << "\n"
            << "driver=wired\n"
            << "ctrl_interface=" << dir_ << "/ctrl\n"
            << "ieee8021x=1\neapol_version=2\nuse_pae_group_addr=1\neap_server=1\n"
            << "ssid=" << kSsid << "\n"
            << "wpa=2\nwpa_key_mgmt=WPA-PSK\nwpa_pairwise=CCMP\n"
            << "wpa_passphrase=" << kPassphrase << "\n"
            << "wps_state=2\nuuid=12345678-9abc-def0-1234-56789abcdef0\n"
            << "device_name=Peer "
               "AP\nmanufacturer=Peer\nmodel_name=AP\nmodel_number=1\nserial_number=1\n"
            << "device_type=6-0050F204-1\nos_version=01020300\nconfig_methods=keypad push_button\n";
        out.close();
        hostapd_log_ = dir_ + "/hostapd.log";
        hostapd_ =
            Spawn({"ip", "netns", "exec", ap_namespace_, "hostapd", "-dd", config}, hostapd_log_);
        ASSERT_GT(hostapd_, 0);
        const std::string socketPath = dir_ + "/ctrl/" + ap_link_;
        ASSERT_TRUE(
            WaitFor([&] { return std::filesystem::exists(socketPath); }, std::chrono::seconds(10)))
            << ReadFile(hostapd_log_);
        const std::string cliLog = dir_ + "/cli.log";
        ASSERT_EQ(RunCommand({"ip", "netns", "exec", ap_namespace_, "hostapd_cli", "-p",
                              dir_ + "/ctrl", "-i", ap_link_, "wps_pin", "any", kPin},
                             cliLog),
                  0);
        ASSERT_NE(ReadFile(cliLog).find("OK"), std::string::npos) << ReadFile(cliLog);
    }

    // A raw EAPOL socket on our end of the pair, made inside our namespace.
    void OpenSocket() {
        const int home = open("/proc/self/ns/net", O_RDONLY);
        const int target = open(("/var/run/netns/" + sta_namespace_).c_str(), O_RDONLY);
        ASSERT_GE(home, 0);
        ASSERT_GE(target, 0);
        ASSERT_EQ(setns(target, CLONE_NEWNET), 0);
        socket_ = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_PAE));
        const unsigned index = if_nametoindex(sta_link_.c_str());
        ifreq request{};
        std::strncpy(request.ifr_name, sta_link_.c_str(), IFNAMSIZ - 1);
        const int gotMac = ioctl(socket_, SIOCGIFHWADDR, &request);
        EXPECT_EQ(setns(home, CLONE_NEWNET), 0);
        close(target);
        close(home);
        ASSERT_GE(socket_, 0);
        ASSERT_NE(index, 0u);
        ASSERT_EQ(gotMac, 0);
        std::memcpy(mac_, request.ifr_hwaddr.sa_data, 6);
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_PAE);
        address.sll_ifindex = static_cast<int>(index);
        ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        packet_mreq membership{};
        membership.mr_ifindex = static_cast<int>(index);
        membership.mr_type = PACKET_MR_MULTICAST;
        membership.mr_alen = 6;
        std::memcpy(membership.mr_address, kPaeGroup, 6);
        ASSERT_EQ(
            setsockopt(socket_, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof membership),
            0);
    }

    // Frames a message with this layer and sends it to the port access entity group address.
    void Send(const CScMessagePtr& message, BYTE identifier) {
        ASSERT_TRUE(message);
        ScBytes frame(kPaeGroup, kPaeGroup + 6);
        frame.insert(frame.end(), mac_, mac_ + 6);
        frame.push_back(0x88);
        frame.push_back(0x8E);
        ScBytes eapol;
        ASSERT_TRUE(BuildEapolFrame(*message, identifier, eapol));
        frame.insert(frame.end(), eapol.begin(), eapol.end());
        ASSERT_EQ(send(socket_, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    }

    // The next received frame of the type, parsed by this layer; null after 10 s without one.
    CScMessagePtr Receive(DWORD type) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        BYTE buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd ready{socket_, POLLIN, 0};
            if (poll(&ready, 1, 200) <= 0) {
                continue;
            }
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = recvfrom(socket_, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got <= 14 || from.sll_pkttype == PACKET_OUTGOING) {
                continue;
            }
            const ByteSpan eapol(buffer + 14, static_cast<size_t>(got) - 14);
            if (ClassifyEapolFrame(eapol) == type) {
                return ParseEapolFrame(eapol);
            }
        }
        ADD_FAILURE() << "no " << Narrow(ScMessageTypeName(type)) << " from hostapd\n"
                      << ReadFile(hostapd_log_);
        return {};
    }

    std::string ap_namespace_;
    std::string sta_namespace_;
    std::string ap_link_;
    std::string sta_link_;
    std::string dir_;
    std::string log_;
    std::string hostapd_log_;
    bool made_ap_ = false;
    bool made_sta_ = false;
    pid_t hostapd_ = -1;
    int socket_ = -1;
    BYTE mac_[6] = {};
};

TEST_F(HostapdPeerTest, HostapdAnswersOurM1WithAnM2OurValidatorAccepts) {
    CRecordingTracer tracer;
    CScProtocol protocol;
    protocol.SetTracer(&tracer);
    ScDeviceInfo device = MakeDevice(kPin, 0);
    std::memcpy(device.MacAddress, mac_, 6);
    ScKeyState own;
    ScKeyState peer;
    ASSERT_TRUE(StartKeyExchange(own, peer));

    CScMessagePtr out;
    ASSERT_EQ(protocol.CreateEapolStart(false, out), S_OK);
    Send(out, 0);
    CScMessagePtr request = Receive(ScMsg_EapRequestId);
    ASSERT_TRUE(request);
    ASSERT_EQ(protocol.CreateIdentity(false, out), S_OK);
    Send(out, static_cast<BYTE>(request->EapIdentifier()));
    CScMessagePtr start = Receive(ScMsg_WscStart);
    ASSERT_TRUE(start);
    ASSERT_EQ(protocol.CreateMessageM1(device, own, peer, out), S_OK);
    Send(out, static_cast<BYTE>(start->EapIdentifier()));

    CScMessagePtr m2 = Receive(ScMsg_M2);
    ASSERT_TRUE(m2);
    ASSERT_EQ(protocol.ValidateMessageM2(device, own, peer, *m2), S_OK) << tracer.All();

    // On to the credential: each of hostapd's messages is checked by our validator.
    using Build = HRESULT (CScProtocol::*)(const ScDeviceInfo&, ScKeyState&, const ScKeyState&,
                                           CScMessagePtr&);
    using Validate = HRESULT (CScProtocol::*)(ScDeviceInfo&, ScKeyState&, ScKeyState&, CScMessage&);
    struct Step {
        Build build;
        DWORD answer;
        Validate validate;
    } steps[] = {
        {&CScProtocol::CreateMessageM3, ScMsg_M4, &CScProtocol::ValidateMessageM4},
        {&CScProtocol::CreateMessageM5, ScMsg_M6, &CScProtocol::ValidateMessageM6},
        {&CScProtocol::CreateMessageM7, ScMsg_M8, &CScProtocol::ValidateMessageM8},
    };
    CScMessagePtr last = m2;
    for (const Step& step : steps) {
        ASSERT_EQ((protocol.*step.build)(device, own, peer, out), S_OK) << tracer.All();
        Send(out, static_cast<BYTE>(last->EapIdentifier()));
        last = Receive(step.answer);
        ASSERT_TRUE(last);
        ASSERT_EQ(protocol.CheckNonce(KrlAttr_EnrolleeNonce, *last,
                                      std::span<const BYTE, 16>(own.Nonce.bytes)),
                  S_OK);
        ASSERT_EQ((protocol.*step.validate)(device, own, peer, *last), S_OK) << tracer.All();
    }
    const std::string credentials(device.Credentials.begin(), device.Credentials.end());
    EXPECT_NE(credentials.find(kSsid), std::string::npos);
    // hostapd hands out the pre-shared key derived from the passphrase, as 64 hex digits.
    BYTE psk[32];
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(kPassphrase, sizeof kPassphrase - 1,
                                     reinterpret_cast<const BYTE*>(kSsid), sizeof kSsid - 1, 4096,
                                     sizeof psk, psk),
              1);
    std::string hexKey = ToHex(psk);
    std::transform(hexKey.begin(), hexKey.end(), hexKey.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(credentials.find(hexKey), std::string::npos) << ToHex(device.Credentials);
    ASSERT_EQ(protocol.CreateMessageDone(true, own, peer, out), S_OK);
    Send(out, static_cast<BYTE>(last->EapIdentifier()));
    EXPECT_TRUE(Receive(ScMsg_EapFailure));
}

}  // namespace
