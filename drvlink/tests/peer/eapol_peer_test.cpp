// drvlink against a real authenticator: an adapter of the simulated driver bridged to one end of
// a veth pair in a namespace of the test, hostapd (driver=wired) on the other end in a second one
// (the simulated driver's peer-test helpers make both and remove them). An EAPOL-Start
// sent through IImdAdapterLink::SendPacket makes hostapd answer with an EAP-Request/Identity,
// which must arrive at IImdAdapterLinkListener::OnLinkEapolPacket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../sim_driver_fixture.h"
#include "../waiting_listeners.h"
#include "peer_network.h"

namespace {

constexpr uint16_t kEtherTypeEapol = 0x888E;
constexpr uint8_t kPaeGroupAddress[] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};

// Our station's address: locally administered, fresh for every run (hostapd ignores a station
// whose previous run ended a few seconds before).
std::vector<uint8_t> StationAddress() {
    const auto pid = static_cast<uint32_t>(getpid());
    return {0x02,
            0xD1,
            static_cast<uint8_t>(pid >> 24),
            static_cast<uint8_t>(pid >> 16),
            static_cast<uint8_t>(pid >> 8),
            static_cast<uint8_t>(pid)};
}

std::string MacText(const std::vector<uint8_t>& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// EAPOL version 2, type 1 (Start), no body, to the PAE group address.
std::vector<uint8_t> EapolStart(const std::vector<uint8_t>& source) {
    std::vector<uint8_t> frame;
    for (uint8_t byte : kPaeGroupAddress) {
        frame.push_back(byte);
    }
    for (uint8_t byte : source) {
        frame.push_back(byte);
    }
    for (uint8_t byte : {kEtherTypeEapol >> 8, kEtherTypeEapol & 0xFF, 0x02, 0x01, 0x00, 0x00}) {
        frame.push_back(byte);
    }
    return frame;
}

// An EAPOL frame carrying EAP code 1 (Request) of type 1 (Identity).
bool IsEapRequestIdentity(const std::vector<uint8_t>& frame) {
    return frame.size() >= 23 && frame[12] == (kEtherTypeEapol >> 8) &&
           frame[13] == (kEtherTypeEapol & 0xFF) && frame[15] == 0 /* EAP packet */ &&
           frame[18] == 1 /* Request */ && frame[22] == 1 /* Identity */;
}

class EapolPeerTest : public SimDriverTest {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            if (std::getenv("CI") == nullptr) {
                GTEST_SKIP() << "needs root for network namespaces";
            }
            FAIL() << "peer tests run under CI: root is required";
        }
    }
};

TEST_F(EapolPeerTest, EapolStartThroughTheLinkIsAnsweredWithRequestIdentity) {
    driver::testing::ScratchFolder folder;
    driver::testing::NamespacePair network(folder.path() / "network.log");
    ASSERT_TRUE(network.ok()) << driver::testing::ReadText(folder.path() / "network.log");
    const std::vector<uint8_t> station = StationAddress();
    StartDriver("adapter " + AdapterName(1) + "\nmac " + MacText(station) + "\nbackend bridge " +
                network.clientInterface() + "\nnetns " + network.clientNamespace() + "\n");
    driver::testing::HostapdPeer hostapd(network, folder.path());
    ASSERT_TRUE(hostapd.ready()) << hostapd.Log();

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
    EXPECT_EQ(link->SendPacket(start.data(), static_cast<unsigned>(start.size()), 1),
              ImdResult_Success);
    // The answer comes on the receive thread and the write's acknowledgement on the send thread,
    // in either order: wait for both.
    const bool answered = listener.WaitFor(
        [](const std::vector<ListenerCall>& calls) {
            bool identity = false, acknowledged = false;
            for (const ListenerCall& call : calls) {
                identity =
                    identity || (call.operation == "eapol" && IsEapRequestIdentity(call.bytes));
                acknowledged = acknowledged || call.operation == "event";
            }
            return identity && acknowledged;
        },
        std::chrono::seconds(15));
    EXPECT_TRUE(answered) << "no EAP-Request/Identity and acknowledgement; hostapd said:\n"
                          << hostapd.Log();
    const std::vector<ListenerCall> acks = listener.Calls("event");
    if (acks.empty()) {
        ADD_FAILURE() << "the write was not acknowledged";
    } else {
        EXPECT_EQ(acks[0].bytes,
                  (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));  // packet 1 written
    }

    link->UnInitialize();
    link->Release();
    root->UnInitialize();
    root->Release();
}

}  // namespace
