// A bridged adapter against a real peer: hostapd as a wired authenticator at the other end of a
// veth pair. The client associates with the access point the configuration puts at that end
// (media connect), and hostapd answers the EAPOL-Start the client writes with its
// EAP-Request/Identity, which reaches the client as an adapter message of type 0.
#include <gtest/gtest.h>

#include "hex_testing/hex.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_tests.h"
#include "radio_fixture.h"

namespace driver::testing {

using krltest::Hex;
using krltest::Join;
namespace {

constexpr uint8_t kEapolPacket = 0;
constexpr uint8_t kEapRequest = 1;
constexpr uint8_t kEapIdentity = 1;

class BridgePeer : public RadioTest {
protected:
    void SetUp() override { KRL_REQUIRE_PEER_TESTS(); }
};

// The EAP-Request/Identity within an adapter message, if it is one.
bool IsEapRequestIdentity(ByteView message) {
    std::optional<AdapterMessage> decoded = DecodeAdapterMessage(message);
    if (!decoded || decoded->type != ImdMsg_Eapol || decoded->payload.size() < 23)
        return false;
    ByteView frame = decoded->payload;
    return frame[12] == 0x88 && frame[13] == 0x8E && frame[15] == kEapolPacket &&
           frame[18] == kEapRequest && frame[22] == kEapIdentity;
}

TEST_F(BridgePeer, EapolStartIsAnsweredWithEapRequestIdentity) {
    krltest::PeerNetwork network;
    ASSERT_TRUE(network.Ready()) << network.Error();
    const krltest::ApNetwork ap;
    krltest::HostapdPeer hostapd(network, ap);
    ASSERT_TRUE(hostapd.Ready()) << hostapd.Log();

    const krltest::MacAddress station = krltest::RandomMacAddress();
    const Bytes mac(station.begin(), station.end());
    UseConfig("adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\nmac " + krltest::MacText(station) +
              "\nbackend bridge " + network.StationInterface() + "\nnetns " +
              network.StationNamespace() + "\naccess_point 02:00:00:00:01:01\n  ssid " + ap.ssid +
              "\n  privacy yes\n");
    HANDLE link = OpenAdapter();
    ASSERT_NE(link, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Set(link, OID_802_11_ENCRYPTION_STATUS, EncodeU32(Ndis802_11Encryption1Enabled)));
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid(ap.ssid)));
    ASSERT_EQ(Events(link), std::vector<uint32_t>{kConnect});

    const Bytes start = Join(Hex("0180C2000003"), mac, Hex("888E 01010000"));
    PendingIo write;
    if (!WriteFile(link, start.data(), static_cast<DWORD>(start.size()), nullptr,
                   write.overlapped())) {
        ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    ASSERT_TRUE(write.Wait(link).ok);

    // hostapd answers within a second; anything else it sends on the link is skipped.
    bool answered = false;
    for (int reads = 0; reads < 8 && !answered; ++reads) {
        PendingIo read(2048);
        if (!ReadFile(link, read.buffer(), read.room(), nullptr, read.overlapped())) {
            ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
        }
        IoctlResult message = read.Wait(link, 10000);
        if (!message.ok)
            CancelIo(link);
        ASSERT_TRUE(message.ok) << "no answer; hostapd said:\n" << hostapd.Log();
        answered = IsEapRequestIdentity(message.output);
    }
    EXPECT_TRUE(answered) << hostapd.Log();
}

}  // namespace
}  // namespace driver::testing
