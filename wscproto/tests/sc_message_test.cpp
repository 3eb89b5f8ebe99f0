// Messages: the TLV walker and exact-width readers, the type taken at creation, the body shown
// with its plain settings, MAC texts and packet dumps.
#include "sc_message.h"
#include "mac_text.h"
#include "packet_dump.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Each FindTlv call continues from the position the last one left, so repeated calls with the same
// variable walk through all TLVs of a type. The body holds 1020 at offset 0 (4 + 2 bytes), an
// empty 1011 at 6, 1020 at 10 and 1024 at 15.
TEST(TlvReader, FindsEachTlvOfATypeAndStopsAtAnOverrun) {
    const ScBytes body =
        Hex("1020 0002 AAAA  1011 0000  1020 0001 BB  1024 0009 CCCC  1020 0001 DD");
    size_t position = 0;
    TlvView tlv;
    ASSERT_TRUE(FindTlv(body, 0x1020, position, tlv));
    EXPECT_EQ(tlv.offset, 0u);
    EXPECT_EQ(tlv.TotalLength(), 6u);
    ASSERT_TRUE(FindTlv(body, 0x1020, position, tlv));
    EXPECT_EQ(ToHex(tlv.value), "BB");
    // 0x1024 claims 9 bytes where 7 remain: neither it nor anything behind it is found.
    EXPECT_FALSE(FindTlv(body, 0x1020, position, tlv));
    // Restarting from 0 shows that the overrunning TLV is refused even when its own type is the
    // one asked for.
    position = 0;
    EXPECT_FALSE(FindTlv(body, 0x1024, position, tlv));
}

// A read succeeds only if the first TLV of the type has exactly the 16 bytes of the destination
// array. In the last row a 4-byte 101A comes first, so the well-formed one behind it is not tried.
TEST(TlvReader, ExactWidthReaders) {
    struct Row {
        const char* body;
        bool found;
    } rows[] = {
        {"101A 0010 000102030405060708090A0B0C0D0E0F", true},
        {"101A 000C 000102030405060708090A0B", false},                  // shorter than the field
        {"101A 0014 000102030405060708090A0B0C0D0E0F10111213", false},  // longer
        {"101A 0000", false},                                           // empty
        {"101A 0010 0001", false},                                      // runs past the body
        {"1039 0010 000102030405060708090A0B0C0D0E0F", false},          // other type
        {"101A 0004 01020304  101A 0010 000102030405060708090A0B0C0D0E0F",
         false},  // first one counts
    };
    for (const Row& row : rows) {
        BYTE nonce[16] = {};
        EXPECT_EQ(ReadFixed(Hex(row.body), 0x101A, nonce), row.found) << row.body;
    }
}

// A given type of 0 means that the type is taken from the body's 1022 attribute, which must hold
// exactly one byte; otherwise the type stays 0.
TEST(ScMessage, TypeAtCreation) {
    struct Row {
        DWORD given;
        const char* body;
        DWORD type;
    } rows[] = {
        {0, "104A 0001 10  1022 0001 05", 5},
        {0, "1022 0001 07  1022 0001 09", 7},  // the first Message Type counts
        {0, "1022 0000", 0},                   // empty value
        {0, "1022 0002 0500", 0},              // not one byte
        {0, "", 0},
        {13, "1022 0001 05", 13},  // a given type stays
    };
    for (const Row& row : rows) {
        CScMessagePtr message = CScMessage::Create(row.given, Hex(row.body));
        EXPECT_EQ(message->Type(), row.type) << row.body;
    }
    EXPECT_EQ(Narrow(CScMessage::Create(ScMsg_WscStart)->GetTypeName()), "WSC_START");
    EXPECT_EQ(Narrow(ScMessageTypeName(0x99)), "Unknown");
    EXPECT_EQ(Narrow(ScMessageTypeName(ScMsg_Scratch)), "Unknown");
}

// The value of 1018 is swapped for the plain settings and its length rewritten: DEADBEEF with
// length 4 becomes 10160002CAFE with length 6. The attributes before and behind it keep their
// bytes and order.
TEST(ScMessage, BodyWithPlainSettingsReplacesTheEncryptedAttributeOnly) {
    CScMessagePtr message =
        CScMessage::Create(ScMsg_M5, Hex("104A 0001 10  1018 0004 DEADBEEF  1005 0002 0102"));
    ScBytes shown;
    message->GetBodyWithPlainSettings(shown);
    EXPECT_EQ(ToHex(shown), ToHex(message->Body()));  // no plain settings yet

    message->SetPlainSettings(Hex("1016 0002 CAFE"));
    message->GetBodyWithPlainSettings(shown);
    EXPECT_EQ(ToHex(shown),
              "104A000110"
              "101800061016"
              "0002CAFE"
              "100500020102");
}

// The length field has 16 bits, so 0xFFFF is the longest value; 0x10000 would be stored as 0.
TEST(ScMessage, AppendTlvRefusesValuesLongerThanItsLengthField) {
    CScMessagePtr message = CScMessage::Create(ScMsg_Scratch);
    EXPECT_TRUE(message->AppendTlv(0x1011, ScBytes(0xFFFF, 1)));
    EXPECT_FALSE(message->AppendTlv(0x1011, ScBytes(0x10000, 1)));
    // The refused call must leave the body untouched: one 4-byte header and 0xFFFF value bytes are
    // all it holds.
    EXPECT_EQ(message->Body().size(), 4u + 0xFFFF);
}

TEST(MacText, FormatAndParse) {
    const BYTE mac[6] = {0x00, 0x0A, 0x0B, 0xFF, 0x10, 0x2C};
    EXPECT_EQ(Narrow(FormatMacText(mac)), "00:0A:0B:FF:10:2C");
    struct Row {
        const char* text;
        const char* mac;
    } rows[] = {
        {"00:0A:0b:FF:10:2c", "000A0BFF102C"},
        {"00:0A:0b:FF:10:2", "000000000000"},   // 16 characters
        {"g1:2g:zz:00:00:00", "012000000000"},  // non-hex high digit 0, low digit nothing
    };
    for (const Row& row : rows) {
        // Not initialized, so ParseMacText has to write all six bytes even for text it refuses.
        BYTE out[6];
        ParseMacText(row.text, out);
        EXPECT_EQ(ToHex(out), row.mac) << row.text;
    }
}

// 17 bytes need a size line, a full line of 16 and a line with the one left over.
TEST(PacketDump, SixteenBytesALineAndOnlyAtItsLevel) {
    CRecordingTracer tracer(4);
    ScBytes bytes(17, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<BYTE>(i);
    }
    PacketDump(&tracer, 4, bytes, SC_DUMP_RECEIVED);
    ASSERT_EQ(tracer.Lines().size(), 3u) << tracer.All();
    EXPECT_EQ(tracer.Lines()[0], "4: Packet Dump with Size=0x11");
    EXPECT_EQ(tracer.Lines()[1], "4: << 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    EXPECT_EQ(tracer.Lines()[2], "4: << 10 ");
    // Level 5 is above this tracer's 4, so the count stays at 3.
    PacketDump(&tracer, 5, bytes, SC_DUMP_SENT);
    EXPECT_EQ(tracer.Lines().size(), 3u);

    CRecordingTracer quiet(3);
    PacketDump(&quiet, 4, bytes, SC_DUMP_SENT);
    EXPECT_TRUE(quiet.Lines().empty());
}

// Headers stay readable, also those nested in the Credential, while value bytes print as **. The
// 18 bytes split after 16, so the nonce's header ends one line and its masked value starts the
// next.
TEST(PacketDump, DecryptedSettingsShowOnlyTheirStructure) {
    CRecordingTracer tracer;
    // A Credential holding a network key, then a secret nonce.
    DumpDecryptedSettings(&tracer, 5, Hex("100E 0008 1027 0004 53454352  1017 0002 AABB"));
    ASSERT_EQ(tracer.Lines().size(), 3u) << tracer.All();
    EXPECT_EQ(tracer.Lines()[1], "5:    10 0E 00 08 10 27 00 04 ** ** ** ** 10 17 00 02 ");
    EXPECT_EQ(tracer.Lines()[2], "5:    ** ** ");
}

}  // namespace
