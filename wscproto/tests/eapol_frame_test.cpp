// EAP-WSC frames: classification of received frames (one row per case) and the frames built.
#include "eapol_frame.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// EAPOL header (version 2, EAP packet, body length) and an EAP Request with the expanded WSC
// header, the given op-code and flags, then `rest`. `eapLength` 0 means the true length.
std::string WscRequest(const std::string& opFlags, const std::string& rest, size_t eapLength = 0) {
    // The 14 fixed bytes are the EAP header (4), the type (1), the vendor id and type (7), and
    // op-code and flags (2). With the 10 bytes of kM2Body the length is 24, written as 0018.
    const size_t length = eapLength ? eapLength : 4 + 1 + 7 + 2 + Hex(rest).size();
    char header[64];
    // The same length goes into the EAPOL header and the EAP header, so an override changes both.
    // The EAP identifier is always 7.
    std::snprintf(header, sizeof header, "0200%04zX 0107%04zX FE 00372A 00000001 ", length, length);
    return header + opFlags + " " + rest;
}

// Two TLVs of 5 bytes each. The second, type 1022 with value 05, is what makes the message an M2;
// the tests use the first as filler in front of it.
const std::string kM2Body = "104A 0001 10  1022 0001 05";

TEST(EapolFrame, Classification) {
    // The malformed rows break one rule at a time. In "EAP length beyond the frame" both lengths
    // say 6 but only 5 bytes follow the EAPOL header. The 17-byte WSC_MSG is 4 + 13 bytes and ends
    // before the flags. An acknowledgement type inside a WSC_MSG is refused, as WSC_ACK has its
    // own op-code.
    struct Row {
        const char* name;
        std::string frame;
        DWORD type;
    } rows[] = {
        {"too short", "020000", ScMsg_Invalid},
        {"EAPOL-Start", "01010000", ScMsg_EapolStart},
        {"EAPOL-Key", "02030000", ScMsg_Invalid},
        {"EAP header cut short", "02000004 040500", ScMsg_Invalid},
        {"EAP failure", "02000004 04050004", ScMsg_EapFailure},
        {"EAP failure in a padded frame", "02000004 04050004 000000000000", ScMsg_EapFailure},
        {"EAP success", "02000004 03050004", ScMsg_Invalid},
        {"EAP length below its header", "02000004 04050002", ScMsg_Invalid},
        {"EAP length beyond the frame", "02000006 01070006 01", ScMsg_Invalid},
        {"identity request", "02000005 01070005 01", ScMsg_EapRequestId},
        {"identity response", "02000005 02070005 01", ScMsg_EapResponseId},
        {"expanded response", "0200000E 0207000E FE 00372A 00000001 0400", ScMsg_Invalid},
        {"WSC_Start", WscRequest("01 00", ""), ScMsg_WscStart},
        {"WSC_Start of another vendor", "0200000E 0107000E FE 00372B 00000001 0100", ScMsg_Invalid},
        {"WSC_Start of another vendor type", "0200000E 0107000E FE 00372A 00000002 0100",
         ScMsg_Invalid},
        {"WSC_Start in another EAP type", "0200000E 0107000E FD 00372A 00000001 0100",
         ScMsg_Invalid},
        {"WSC_ACK with any body", WscRequest("02 00", "1022 0001 05"), ScMsg_WscAck},
        {"WSC_NACK", WscRequest("03 00", ""), ScMsg_WscNack},
        {"WSC_Done", WscRequest("05 00", ""), ScMsg_WscDone},
        {"WSC_FRAG_ACK", WscRequest("06 00", ""), ScMsg_Invalid},
        {"17-byte WSC_MSG", "0200000D 0107000D FE 00372A 00000001 04", ScMsg_Invalid},
        {"WSC_MSG M2", WscRequest("04 00", kM2Body), ScMsg_M2},
        {"WSC_MSG, length field, no body", WscRequest("04 02", "0010"), ScMsg_Invalid},
        {"WSC_MSG, length field and M2", WscRequest("04 03", "0010 " + kM2Body), ScMsg_M2},
        {"WSC_MSG saying WSC_ACK", WscRequest("04 00", "1022 0001 0D"), ScMsg_Invalid},
        {"WSC_MSG without Message Type", WscRequest("04 00", "104A 0001 10"), ScMsg_Invalid},
        {"Message Type behind the EAP length", WscRequest("04 00", kM2Body, 19), ScMsg_Invalid},
    };
    // The override of 19 in the last row covers 14 fixed bytes and the first 5-byte TLV, so the
    // Message Type is present in the frame but does not count. Flag 02 announces a two-byte length
    // field before the body; its value there, 0010 or 16, differs from the 10 bytes that follow,
    // and the frame is still an M2.
    for (const Row& row : rows) {
        EXPECT_EQ(ClassifyEapolFrame(Hex(row.frame)), row.type) << row.name;
    }
}

TEST(EapolFrame, ParseCutsTheBodyAtTheEapLength) {
    // An M2 in a short Ethernet frame padded with zeros.
    const ScBytes frame = Hex(WscRequest("04 00", kM2Body) + " 00000000000000000000");
    // The ten padding bytes lie behind the EAP length and must not show up in the body.
    CScMessagePtr message = ParseEapolFrame(frame);
    EXPECT_EQ(message->Type(), ScMsg_M2);
    EXPECT_EQ(message->EapIdentifier(), 7u);
    EXPECT_EQ(ToHex(message->Body()), ToHex(Hex(kM2Body)));

    // The two-byte length field is skipped and is not part of the body.
    CScMessagePtr withLength = ParseEapolFrame(Hex(WscRequest("04 02", "0010 " + kM2Body)));
    EXPECT_EQ(ToHex(withLength->Body()), ToHex(Hex(kM2Body)));

    // An unknown op-code still yields a message object, but of the invalid type and without the 5
    // body bytes the frame carried.
    CScMessagePtr unknown = ParseEapolFrame(Hex(WscRequest("06 00", "1022 0001 05")));
    EXPECT_EQ(unknown->Type(), ScMsg_Invalid);
    EXPECT_TRUE(unknown->Body().empty());

    CScMessagePtr failure = ParseEapolFrame(Hex("02000004 04090004"));
    EXPECT_EQ(failure->Type(), ScMsg_EapFailure);
    EXPECT_EQ(failure->EapIdentifier(), 0u);  // frames under 9 bytes carry no identifier here
}

TEST(EapolFrame, BuiltFrames) {
    // EAP frames other than the failure carry code 02, a response, and the identifier 7 passed in.
    // For WSC_ACK the length is 14 + 5 = 19, or 0013. The EAP failure drops its body and has
    // length 4, while EAPOL-Start has no EAP header and counts its 20 body bytes as 0014.
    struct Row {
        const char* name;
        DWORD type;
        std::string body;
        std::string frame;
    } rows[] = {
        {"WSC_ACK", ScMsg_WscAck, "104A 0001 10",
         "02000013 02070013 FE 00372A 00000001 02 00 104A000110"},
        {"WSC_NACK", ScMsg_WscNack, "", "0200000E 0207000E FE 00372A 00000001 03 00"},
        {"WSC_DONE", ScMsg_WscDone, "", "0200000E 0207000E FE 00372A 00000001 05 00"},
        {"M1", ScMsg_M1, "1022 0001 04", "02000013 02070013 FE 00372A 00000001 04 00 1022000104"},
        {"M2D", ScMsg_M2D, "", "0200000E 0207000E FE 00372A 00000001 04 00"},
        {"EAP failure", ScMsg_EapFailure, "1022 0001 04", "02000004 04070004"},
        {"EAPOL-Start", ScMsg_EapolStart, "", "02010000"},
        {"EAPOL-Start with body", ScMsg_EapolStart, "57694669 5F50726F 74656374 65645F53 65747570",
         "02010014 5769466 95F50726F746563746564 5F5365747570"},
        {"identity", ScMsg_EapResponseId, "41", "02000006 02070006 01 41"},
    };
    for (const Row& row : rows) {
        CScMessagePtr message = CScMessage::Create(row.type, Hex(row.body));
        ScBytes frame;
        ASSERT_TRUE(BuildEapolFrame(*message, 7, frame)) << row.name;
        // The expected text goes through Hex and ToHex as well, so its spacing and grouping do not
        // matter.
        EXPECT_EQ(ToHex(frame), ToHex(Hex(row.frame))) << row.name;
    }
    for (DWORD type :
         {ScMsg_Invalid, ScMsg_EapRequestId, ScMsg_WscStart, ScMsg_EapSuccess, ScMsg_Scratch}) {
        // Filled beforehand, so the check below proves that a refusal empties the frame instead of
        // leaving old bytes in it.
        ScBytes frame(3, 1);
        EXPECT_FALSE(BuildEapolFrame(*CScMessage::Create(type), 7, frame)) << type;
        EXPECT_TRUE(frame.empty());
    }
    ScBytes frame;
    // The 16-bit length must hold the 14 fixed bytes plus the body. A body of 65522 bytes makes
    // 65536 and is refused; 65521 makes exactly 65535 and is the largest that fits.
    EXPECT_FALSE(BuildEapolFrame(*CScMessage::Create(ScMsg_M1, ScBytes(0xFFFF - 13, 0)), 1, frame));
    EXPECT_TRUE(BuildEapolFrame(*CScMessage::Create(ScMsg_M1, ScBytes(0xFFFF - 14, 0)), 1, frame));
}

}  // namespace
