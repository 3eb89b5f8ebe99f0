// Our enrollee against hostapd's registrar over a veth pair: EAPOL-Start, identity, WSC_Start,
// then our M1, framed by this layer, answered by an M2 that our validator accepts; the exchange
// goes on to M8 and its credential. hostapd runs in a namespace of its own, our raw socket in
// another; everything made here is removed again, also on failure.
#include "eapol_frame.h"
#include "sc_protocol.h"
#include "test_support.h"

#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_tests.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

// Serves both as the destination of our frames and as the multicast group our socket joins.
constexpr BYTE kPaeGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
// Given to hostapd and to our device record alike; a difference would end the exchange at M4 or
// M6. The last digit is the WPS checksum: 3 * (1 + 3 + 5 + 7) + (2 + 4 + 6) = 60, a multiple of
// ten already, so it is 0.
constexpr char kPin[] = "12345670";

class HostapdPeerTest : public ::testing::Test {
protected:
    // The order matters: hostapd needs the network, and the socket needs the station's namespace
    // and interface. A failed assertion leaves the rest undone and the test body is not run, but
    // TearDown still is.
    void SetUp() override {
        KRL_REQUIRE_PEER_TESTS();
        ap_.ssid = "KrlPeerTest";
        ap_.passphrase = "peer-test-passphrase";
        network_ = std::make_unique<krltest::PeerNetwork>();
        ASSERT_TRUE(network_->Ready()) << network_->Error();
        hostapd_ = std::make_unique<krltest::HostapdPeer>(*network_, ap_);
        ASSERT_TRUE(hostapd_->Ready()) << hostapd_->Log();
        ASSERT_TRUE(hostapd_->WpsPin(kPin)) << hostapd_->Log();
        std::memcpy(mac_, network_->StationMac().data(), 6);
        OpenSocket();
    }

    void TearDown() override {
        // The socket is still -1 when SetUp stopped before opening it.
        if (socket_ >= 0) {
            close(socket_);
        }
    }

    // A raw EAPOL socket on our end of the pair, made inside our namespace.
    void OpenSocket() {
        // Kept open as the way back, since setns moves the calling thread and with it every later
        // socket of this test.
        const int home = open("/proc/self/ns/net", O_RDONLY);
        const int target =
            open(("/var/run/netns/" + network_->StationNamespace()).c_str(), O_RDONLY);
        ASSERT_GE(home, 0);
        ASSERT_GE(target, 0);
        ASSERT_EQ(setns(target, CLONE_NEWNET), 0);
        // A socket stays in the namespace it was created in, so it remains usable after the thread
        // has gone back. The protocol limits it to EAPOL frames.
        socket_ = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_PAE));
        // Interface indexes belong to a namespace, so the lookup has to happen before the return.
        const unsigned index = if_nametoindex(network_->StationInterface().c_str());
        // The return comes before the socket and the index are checked, so that a failure of
        // either does not strand the thread in the other namespace. It is an EXPECT so that both
        // descriptors are still closed.
        EXPECT_EQ(setns(home, CLONE_NEWNET), 0);
        close(target);
        close(home);
        ASSERT_GE(socket_, 0);
        ASSERT_NE(index, 0u);
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_PAE);
        address.sll_ifindex = static_cast<int>(index);
        ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Without the membership the interface may filter out frames sent to the group address.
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
        // A failed assertion leaves only this function; the caller then notices through the answer
        // that does not come.
        ASSERT_TRUE(message);
        // A raw packet socket expects the whole Ethernet header from the sender: 6 bytes of
        // destination, 6 of source and the EtherType 0x888E, high byte first.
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
        // One deadline for the whole wait, on a clock that does not jump; frames of other types do
        // not extend it. The short poll below lets the loop look at it again.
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
            // Covers a failed read (-1), a bare 14-byte Ethernet header and frames this end sent
            // itself. It also keeps the subtraction below from wrapping.
            if (got <= 14 || from.sll_pkttype == PACKET_OUTGOING) {
                continue;
            }
            const ByteSpan eapol(buffer + 14, static_cast<size_t>(got) - 14);
            // A frame of another type is consumed and dropped, so the messages have to be asked
            // for in the order they arrive.
            if (ClassifyEapolFrame(eapol) == type) {
                return ParseEapolFrame(eapol);
            }
        }
        ADD_FAILURE() << "no " << Narrow(ScMessageTypeName(type)) << " from hostapd\n"
                      << hostapd_->Log();
        return {};
    }

    krltest::ApNetwork ap_;
    // Declared before hostapd_, which was built on it: members are destroyed in reverse order, so
    // hostapd goes first.
    std::unique_ptr<krltest::PeerNetwork> network_;
    std::unique_ptr<krltest::HostapdPeer> hostapd_;
    int socket_ = -1;
    BYTE mac_[6] = {};
};

TEST_F(HostapdPeerTest, HostapdAnswersOurM1WithAnM2OurValidatorAccepts) {
    CRecordingTracer tracer;
    CScProtocol protocol;
    protocol.SetTracer(&tracer);
    ScDeviceInfo device = MakeDevice(kPin, 0);
    // M1 names the device's MAC address, which is made the same as the source address of our
    // frames.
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
    // An EAP response repeats the identifier of the request it answers. EAPOL-Start is no EAP
    // packet and answers nothing, hence the 0 above.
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
    // One round trip: the message we build, the answer to wait for and the validator for that
    // answer.
    struct Step {
        Build build;
        DWORD answer;
        Validate validate;
    } steps[] = {
        {&CScProtocol::CreateMessageM3, ScMsg_M4, &CScProtocol::ValidateMessageM4},
        {&CScProtocol::CreateMessageM5, ScMsg_M6, &CScProtocol::ValidateMessageM6},
        {&CScProtocol::CreateMessageM7, ScMsg_M8, &CScProtocol::ValidateMessageM8},
    };
    // The message being answered, whose identifier the next one repeats: M3 answers M2, M5 answers
    // M4, and so on.
    CScMessagePtr last = m2;
    for (const Step& step : steps) {
        ASSERT_EQ((protocol.*step.build)(device, own, peer, out), S_OK) << tracer.All();
        Send(out, static_cast<BYTE>(last->EapIdentifier()));
        last = Receive(step.answer);
        ASSERT_TRUE(last);
        // Checked before the validator runs: a message with another enrollee nonce belongs to
        // another exchange.
        ASSERT_EQ(protocol.CheckNonce(KrlAttr_EnrolleeNonce, *last,
                                      std::span<const BYTE, 16>(own.Nonce.bytes)),
                  S_OK);
        ASSERT_EQ((protocol.*step.validate)(device, own, peer, *last), S_OK) << tracer.All();
    }
    const std::string credentials(device.Credentials.begin(), device.Credentials.end());
    EXPECT_NE(credentials.find(ap_.ssid), std::string::npos);
    // hostapd hands out the pre-shared key derived from the passphrase, as 64 hex digits.
    EXPECT_NE(credentials.find(krltest::DerivedPsk(ap_)), std::string::npos)
        << ToHex(device.Credentials);
    ASSERT_EQ(protocol.CreateMessageDone(true, own, peer, out), S_OK);
    Send(out, static_cast<BYTE>(last->EapIdentifier()));
    // A WSC registration ends with EAP-Failure even when it succeeds, since it hands out settings
    // and grants no access.
    EXPECT_TRUE(Receive(ScMsg_EapFailure));
}

}  // namespace
