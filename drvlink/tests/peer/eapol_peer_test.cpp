// drvlink against a real authenticator: an adapter of the simulated driver bridged to one end of
// a veth pair in a namespace of the test, hostapd (driver=wired) on the other end in a second one
// (the peer-test library makes both and removes them). An EAPOL-Start
// sent through IImdAdapterLink::SendPacket makes hostapd answer with an EAP-Request/Identity,
// which must arrive at IImdAdapterLinkListener::OnLinkEapolPacket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sim_driver_fixture.h"
#include "../waiting_listeners.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_tests.h"

namespace {

constexpr uint16_t kEtherTypeEapol = 0x888E;
constexpr uint8_t kPaeGroupAddress[] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};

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
    void SetUp() override { KRL_REQUIRE_PEER_TESTS(); }
};

TEST_F(EapolPeerTest, EapolStartThroughTheLinkIsAnsweredWithRequestIdentity) {
    krltest::PeerNetwork network;
    ASSERT_TRUE(network.Ready()) << network.Error();
    // A fresh station address for every run, as hostapd needs.
    const krltest::MacAddress mac = krltest::RandomMacAddress();
    const std::vector<uint8_t> station(mac.begin(), mac.end());
    StartDriver("adapter " + AdapterName(1) + "\nmac " + krltest::MacText(mac) +
                "\nbackend bridge " + network.StationInterface() + "\nnetns " +
                network.StationNamespace() + "\n");
    krltest::HostapdPeer hostapd(network, krltest::ApNetwork());
    ASSERT_TRUE(hostapd.Ready()) << hostapd.Log();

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
