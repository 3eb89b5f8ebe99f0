// The EAP transport: which received frames reach the state machine, and how sent messages are
// framed.
#include "eap_connection.h"
#include "sc_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives one CEapConnection directly, with no driver or timers, from both ends. Handcrafted
// Ethernet frames go in through PacketReceived, and a Receiver counts what comes out as messages.
// In the other direction Send turns a message into a frame, which the same Receiver captures as
// the packet sender. Both addresses are set before any traffic, since filtering and framing depend
// on them.
constexpr BYTE kOwn[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0E};
constexpr BYTE kPeer[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0A};
constexpr BYTE kOther[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0B};
constexpr BYTE kPae[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
constexpr BYTE kNone[6] = {};
// EAPOL, EAP Request/Identity with identifier 5.
const std::vector<BYTE> kRequestIdentity = {0x02, 0x00, 0x00, 0x05, 0x01, 0x05, 0x00, 0x05, 0x01};

class NullTracer : public ITracer {
public:
    int GetLevel() override { return 5; }
    void Trace(int, const WCHAR*, ...) override {}
};

// Stands on both sides of the connection: listener for what is received, sender for what goes out.
// Frames are copied, so a test can inspect them after Send returns, and are recorded even when
// `sends` makes the answer false.
class Receiver : public IConnectionListener, public IEapPacketSender {
public:
    void OnMessage(CScMessage* message) override { types.push_back(message->Type()); }
    void OnLinkEvent(int) override {}
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override {
        frames.emplace_back(frame, frame + length);
        ids.push_back(packetId);
        return sends;
    }
    bool sends = true;  // the answer to every frame
    std::vector<DWORD> types;
    std::vector<std::vector<BYTE>> frames;
    std::vector<UINT> ids;
};

// Adds no padding or checksum, so the result is 14 bytes plus the payload: an empty payload gives
// exactly a bare header, and kRequestIdentity gives 14 + 9 = 23.
std::vector<BYTE> EthernetFrame(const BYTE* destination, const BYTE* source, BYTE typeHigh,
                                BYTE typeLow, const std::vector<BYTE>& payload) {
    std::vector<BYTE> frame(destination, destination + 6);
    frame.insert(frame.end(), source, source + 6);
    frame.push_back(typeHigh);
    frame.push_back(typeLow);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

struct FilterRow {
    const char* name;
    const BYTE* peer;  // the connection's peer address; zero while it is not known
    std::vector<BYTE> frame;
    bool delivered;
};

class EapConnectionFilter : public ::testing::TestWithParam<FilterRow> {};

TEST_P(EapConnectionFilter, OnlyEapolFromThePeerToThisStationIsDelivered) {
    const FilterRow& row = GetParam();
    NullTracer tracer;
    Receiver receiver;
    // Declared after the tracer and receiver it points to, so it is destroyed before them.
    CEapConnection connection(&tracer, &receiver, &receiver);
    connection.SetOwnMac(kOwn);
    connection.SetPeerMac(row.peer);
    connection.PacketReceived(row.frame.data(), static_cast<UINT>(row.frame.size()));
    // Checked straight after PacketReceived, so delivery has to happen within that call.
    EXPECT_EQ(receiver.types.size(), row.delivered ? 1u : 0u);
}

// Built at start-up from kRequestIdentity, which must therefore stay defined above this table.
const FilterRow kFilterRows[] = {
    {"ToOwnAddress", kPeer, EthernetFrame(kOwn, kPeer, 0x88, 0x8E, kRequestIdentity), true},
    {"ToPaeGroup", kPeer, EthernetFrame(kPae, kPeer, 0x88, 0x8E, kRequestIdentity), true},
    {"FromAnotherSource", kPeer, EthernetFrame(kPae, kOther, 0x88, 0x8E, kRequestIdentity), false},
    {"AnySourceWhilePeerUnknown", kNone, EthernetFrame(kOwn, kOther, 0x88, 0x8E, kRequestIdentity),
     true},
    {"ToAnotherStation", kPeer, EthernetFrame(kOther, kPeer, 0x88, 0x8E, kRequestIdentity), false},
    {"PreauthenticationEtherType", kPeer, EthernetFrame(kOwn, kPeer, 0x88, 0xC7, kRequestIdentity),
     false},
    {"HeaderOnly", kPeer, EthernetFrame(kOwn, kPeer, 0x88, 0x8E, {}), false},
    {"ShorterThanHeader", kPeer, std::vector<BYTE>(kOwn, kOwn + 6), false},
    {"UnrecognisedEapol", kPeer, EthernetFrame(kOwn, kPeer, 0x88, 0x8E, {0x02, 0x03, 0x00, 0x00}),
     false},
};

INSTANTIATE_TEST_SUITE_P(Frames, EapConnectionFilter, ::testing::ValuesIn(kFilterRows),
                         [](const ::testing::TestParamInfo<FilterRow>& info) {
                             // Becomes part of the test's name, so row names must be unique and
                             // free of spaces and punctuation.
                             return info.param.name;
                         });

TEST(EapConnection, SentMessageIsFramedFromOwnToPeerWithTheNextPacketIds) {
    NullTracer tracer;
    Receiver receiver;
    CEapConnection connection(&tracer, &receiver, &receiver);
    connection.SetOwnMac(kOwn);
    connection.SetPeerMac(kPeer);
    CScMessagePtr ack =
        CScMessage::Create(ScMsg_WscAck, std::vector<BYTE>{0x10, 0x4A, 0x00, 0x01, 0x10});
    EXPECT_EQ(connection.Send(*ack, 7, nullptr), 0);
    EXPECT_EQ(connection.Send(*ack, 8, nullptr), 0);
    ASSERT_EQ(receiver.frames.size(), 2u);
    std::vector<BYTE> header(kPeer, kPeer + 6);
    header.insert(header.end(), kOwn, kOwn + 6);
    // The EAP length 19 is 5 header bytes including type 254, 7 of vendor id and type, opcode,
    // flags, and the 5-byte body. EAPOL repeats it because its own 4 bytes are not counted. The 7
    // is the identifier given to Send.
    header.insert(header.end(), {0x88, 0x8E, 0x02, 0x00, 0x00, 19, 0x02, 7, 0x00, 19, 254});
    EXPECT_EQ(std::vector<BYTE>(receiver.frames[0].begin(), receiver.frames[0].begin() + 23),
              header);
    EXPECT_EQ(receiver.frames[0].size(), 14u + 19u + 4u);
    // Pins the step between ids, not the starting value.
    EXPECT_EQ(receiver.ids[1], receiver.ids[0] + 1);

    // A frame the sender did not send is a failed send.
    receiver.sends = false;
    EXPECT_LT(connection.Send(*ack, 9, nullptr), 0);
}

}  // namespace
