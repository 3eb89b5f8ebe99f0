// drvlink against a real authenticator: an adapter of the simulated driver bridged to one end of
// a veth pair, hostapd (driver=wired) on the other end in a namespace of its own. An EAPOL-Start
// sent through IImdAdapterLink::SendPacket makes hostapd answer with an EAP-Request/Identity,
// which must arrive at IImdAdapterLinkListener::OnLinkEapolPacket.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../sim_driver_fixture.h"
#include "../waiting_listeners.h"
#include "peer_process.h"

namespace {

constexpr uint16_t kEtherTypeEapol = 0x888E;
constexpr uint8_t kPaeGroupAddress[] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};

// Our station's address: locally administered, fresh for every run (hostapd ignores a station
// whose previous run ended a few seconds before).
std::vector<uint8_t> StationAddress()
{
    const auto pid = static_cast<uint32_t>(getpid());
    return {0x02, 0xD1, static_cast<uint8_t>(pid >> 24), static_cast<uint8_t>(pid >> 16),
            static_cast<uint8_t>(pid >> 8), static_cast<uint8_t>(pid)};
}

std::string MacText(const std::vector<uint8_t>& mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

// EAPOL version 2, type 1 (Start), no body, to the PAE group address.
std::vector<uint8_t> EapolStart(const std::vector<uint8_t>& source)
{
    std::vector<uint8_t> frame(std::begin(kPaeGroupAddress), std::end(kPaeGroupAddress));
    frame.insert(frame.end(), source.begin(), source.end());
    frame.insert(frame.end(), {kEtherTypeEapol >> 8, kEtherTypeEapol & 0xFF, 0x02, 0x01, 0x00, 0x00});
    return frame;
}

// An EAPOL frame carrying EAP code 1 (Request) of type 1 (Identity).
bool IsEapRequestIdentity(const std::vector<uint8_t>& frame)
{
    return frame.size() >= 23 && frame[12] == (kEtherTypeEapol >> 8) && frame[13] == (kEtherTypeEapol & 0xFF) &&
           frame[15] == 0 /* EAP packet */ && frame[18] == 1 /* Request */ && frame[22] == 1 /* Identity */;
}

std::string HostapdConfig(const std::string& interface, const std::string& controlDirectory)
{
    return "interface=" + interface + "\n" +
           "driver=wired\n"
           "ctrl_interface=" + controlDirectory + "\n" +
           "ieee8021x=1\n"
           "eapol_version=2\n"
           "use_pae_group_addr=1\n"
           "eap_server=1\n"
           "ssid=drvlink-peer\n"
           "wpa=2\n"
           "wpa_key_mgmt=WPA-PSK\n"
           "wpa_pairwise=CCMP\n"
           "wpa_passphrase=drvlink-peer-passphrase\n"
           "wps_state=2\n"
           "uuid=6b1d3c2e-0c77-4f6e-9a55-2f4d1e8b0a01\n"
           "device_name=Peer AP\n"
           "manufacturer=Peer\n"
           "model_name=Peer\n"
           "model_number=1\n"
           "serial_number=1\n"
           "device_type=6-0050F204-1\n"
           "config_methods=keypad push_button\n";
}

class EapolPeerTest : public SimDriverTest {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            if (std::getenv("CI") == nullptr) {
                GTEST_SKIP() << "needs root for network namespaces";
            }
            FAIL() << "peer tests run under CI: root is required";
        }
        m_directory = ::testing::TempDir() + "drvlink-peer-" + std::to_string(getpid());
        std::filesystem::create_directories(m_directory);
    }

    ~EapolPeerTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    // hostapd's own account, for the failure message (the directory goes with the test).
    std::string HostapdLog() const
    {
        std::ifstream log(m_directory + "/hostapd.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

    std::string m_directory;
};

TEST_F(EapolPeerTest, EapolStartThroughTheLinkIsAnsweredWithRequestIdentity)
{
    peer::VethPair veth;
    ASSERT_TRUE(veth.Ready());
    const std::vector<uint8_t> station = StationAddress();
    StartDriver("adapter " + AdapterName(1) + "\nmac " + MacText(station) + "\nbackend bridge " +
                veth.LocalInterface() + "\nnetns " + veth.LocalNamespace() + "\n");

    const std::string controlDirectory = m_directory + "/ctrl";
    const std::string configPath = m_directory + "/hostapd.conf";
    std::ofstream(configPath) << HostapdConfig(veth.PeerInterface(), controlDirectory);
    peer::ChildProcess hostapd({"ip", "netns", "exec", veth.PeerNamespace(), "hostapd", "-dd", configPath},
                               m_directory + "/hostapd.log");
    const std::string controlSocket = controlDirectory + "/" + veth.PeerInterface();
    ASSERT_TRUE(peer::WaitUntil([&] { return std::filesystem::exists(controlSocket) || !hostapd.Running(); },
                                std::chrono::seconds(10)));
    ASSERT_TRUE(hostapd.Running()) << "hostapd ended:\n" << HostapdLog();

    IImdMain* root = CreateImdMain(0x1001);
    ASSERT_TRUE(root->Initialize(nullptr, true));
    IAdapterInfoIter* adapters = root->EnumAdapters();
    ASSERT_NE(adapters, nullptr);
    IAdapterInfo* info = adapters->Next();
    adapters->Release();
    ASSERT_NE(info, nullptr);
    IImdAdapterLink* link = root->CreateAdapterLink(info);
    info->Release();
    ASSERT_NE(link, nullptr);
    WaitingLinkListener listener;
    link->RegisterListener(&listener);
    ASSERT_TRUE(link->Initialize());

    const std::vector<uint8_t> start = EapolStart(station);
    EXPECT_EQ(link->SendPacket(start.data(), static_cast<unsigned>(start.size()), 1), ImdResult_Success);
    const bool answered = listener.WaitFor(
        [](const std::vector<ListenerCall>& calls) {
            for (const ListenerCall& call : calls) {
                if (call.operation == "eapol" && IsEapRequestIdentity(call.bytes)) {
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(15));
    EXPECT_TRUE(answered) << "no EAP-Request/Identity; hostapd said:\n" << HostapdLog();
    const std::vector<ListenerCall> acks = listener.Calls("event");
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(acks[0].bytes, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));  // packet 1 written

    link->UnInitialize();
    link->Release();
    root->UnInitialize();
    root->Release();
}

}  // namespace
