// Encode and decode tables for every layout of the driver channel.
#include "driverif/channel_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "hex_testing/hex.h"

namespace driver {
namespace {

using krltest::Hex;
using krltest::Join;

// Spans have no operator==, so views are copied into vectors before they are compared with the
// expected bytes.
Bytes Copy(ByteView view) {
    return Bytes(view.begin(), view.end());
}

TEST(IoctlCodes, EveryCodeHasItsNameAndFunctionNumber) {
    struct Row {
        uint32_t code;
        const char* name;
    };
    // Rows pair by index with the functions array below, so a new code needs an entry at the same
    // position in both.
    const Row rows[] = {
        {IOCTL_GAVEX_BIND_WAIT, "IOCTL_GAVEX_BIND_WAIT"},
        {IOCTL_GAVEX_GET_API_VERSION, "IOCTL_GAVEX_GET_API_VERSION"},
        {IOCTL_GAVEX_SET_CLIENT_API_VERSION, "IOCTL_GAVEX_SET_CLIENT_API_VERSION"},
        {IOCTL_GAVEX_ENUM_ADAPTERS, "IOCTL_GAVEX_ENUM_ADAPTERS"},
        {IOCTL_GAVEX_OPEN_ADAPTER, "IOCTL_GAVEX_OPEN_ADAPTER"},
        {IOCTL_GAVEX_CLOSE_ADAPTER, "IOCTL_GAVEX_CLOSE_ADAPTER"},
        {IOCTL_GAVEX_QUERY_OID, "IOCTL_GAVEX_QUERY_OID"},
        {IOCTL_GAVEX_SET_OID, "IOCTL_GAVEX_SET_OID"},
        {IOCTL_GAVEX_SET_ROUTING, "IOCTL_GAVEX_SET_ROUTING"},
        {IOCTL_GAVEX_CONFIGURE, "IOCTL_GAVEX_CONFIGURE"},
        {IOCTL_GAVEX_ISSUE_EVENT, "IOCTL_GAVEX_ISSUE_EVENT"},
        {IOCTL_GAVEX_SET_EAPOL_TYPES, "IOCTL_GAVEX_SET_EAPOL_TYPES"},
        {IOCTL_GAVEX_READ_PNP_EVENT, "IOCTL_GAVEX_READ_PNP_EVENT"},
    };
    // The numbers are not contiguous: after 0x209 comes 0x210, and 0x211 is left out.
    const uint32_t functions[] = {0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206,
                                  0x207, 0x208, 0x209, 0x210, 0x212, 0x213};
    // The expected code is rebuilt from its parts: function 0x200 shifted left by 2 is 0x800, and
    // with 0x12 in the upper half this gives 0x120800.
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_STREQ(IoctlName(rows[i].code), rows[i].name);
        // device type FILE_DEVICE_NETWORK, any access, method buffered
        EXPECT_EQ(rows[i].code, (0x12u << 16) | (functions[i] << 2)) << rows[i].name;
    }
    // 0x120844 would be function 0x211, the gap between ISSUE_EVENT and SET_EAPOL_TYPES, so a
    // value inside the numeric range of the codes must still have no name.
    EXPECT_EQ(IoctlName(0x120844), nullptr);
    EXPECT_EQ(IoctlName(0), nullptr);
}

TEST(FixedRequests, U32AndThreeWordLayouts) {
    // Distinct bytes show the order: 3000 is 0x0BB8 and goes out as B8 0B.
    EXPECT_EQ(EncodeU32(kClientApiVersion), Hex("00 00 01 00"));
    EXPECT_EQ(EncodeU32(kBindWaitTimeoutMs), Hex("B8 0B 00 00"));
    EXPECT_EQ(DecodeU32(Hex("80 00 00 00")), 0x80u);
    // One byte too few and one too many are both refused, because the layout is exact.
    EXPECT_EQ(DecodeU32(Hex("80 00 00")), std::nullopt);
    EXPECT_EQ(DecodeU32(Hex("80 00 00 00 00")), std::nullopt);

    // Three different words would reveal swapped fields, which equal values would hide.
    EXPECT_EQ(EncodeConfigure({0, 0xFFFFFFFF, 0xFFFFFFFE}), Hex("00000000 FFFFFFFF FEFFFFFF"));
    EXPECT_EQ(DecodeConfigure(Hex("05000000 FFFFFFFF FFFFFFFF")),
              (ConfigureRequest{5, 0xFFFFFFFF, 0xFFFFFFFF}));
    // 11 bytes here and 13 bytes for the issue event below cover both sides of the exact 12.
    EXPECT_EQ(DecodeConfigure(Hex("05000000 FFFFFFFF FFFFFF")), std::nullopt);
    EXPECT_EQ(EncodeIssueEvent({1, 0, 0}), Hex("01000000 00000000 00000000"));
    EXPECT_EQ(DecodeIssueEvent(Hex("01000000 00000000 00000000")), (IssueEventRequest{1, 0, 0}));
    EXPECT_EQ(DecodeIssueEvent(Hex("01000000 00000000 00000000 00")), std::nullopt);
}

TEST(AdapterName, Utf16WithoutTerminator) {
    // The accented character checks a unit outside ASCII: U+00E9 becomes E9 00, with no terminator
    // after it.
    EXPECT_EQ(EncodeAdapterName(u"{A}\u00e9"), Hex("7B00 4100 7D00 E900"));
    EXPECT_EQ(DecodeAdapterName(Hex("7B00 4100 7D00")), u"{A}");
    // An empty buffer is a valid, empty name; only an odd byte count is refused.
    EXPECT_EQ(DecodeAdapterName({}), u"");
    EXPECT_EQ(DecodeAdapterName(Hex("7B00 41")), std::nullopt);
}

TEST(OidRequest, HeaderAndSetRequest) {
    EXPECT_EQ(EncodeOidRequest({0x0D010102, 2, 16, 0}, Hex("AA BB")),
              Hex("0201010D 02000000 10000000 00000000 AABB"));
    // The header decodes although its length of 0x24 points beyond these 16 bytes: DecodeOidHeader
    // does not check the data range, DecodeOidSetRequest does.
    EXPECT_EQ(DecodeOidHeader(Hex("0201010D 24000000 10000000 00000000")),
              (OidRequestHeader{0x0D010102, 0x24, 16, 0}));
    EXPECT_EQ(DecodeOidHeader(Hex("0201010D 24000000 10000000 000000")), std::nullopt);

    struct Row {
        const char* hex;
        bool valid;
        const char* data;
    };
    // Each refused row breaks one rule. In the wrapping row, 0xFFFFFFF0 + 0x20 would be 0x10 in 32
    // bits and look like a small offset.
    const Row rows[] = {
        {"14010100 02000000 10000000 00000000 AABB", true, "AABB"},
        {"14010100 00000000 10000000 00000000", true, ""},
        {"14010100 01000000 11000000 00000000 AABB", true, "BB"},  // data offset honoured
        {"14010100 02000000 08000000 00000000 AABB", false, ""},   // data inside the header
        {"14010100 03000000 10000000 00000000 AABB", false, ""},   // data beyond the buffer
        {"14010100 20000000 F0FFFFFF 00000000 AABB", false, ""},   // offset + length wraps
        {"14010100 02000000 10000000 000000", false, ""},          // short header
    };
    for (const Row& row : rows) {
        // The bytes need a named variable: request->data is a view into them and would dangle if
        // Hex's temporary were passed directly.
        Bytes bytes = Hex(row.hex);
        std::optional<OidSetRequest> request = DecodeOidSetRequest(bytes);
        // ASSERT ends the test on a mismatch, and streaming the hex text tells which row failed.
        ASSERT_EQ(request.has_value(), row.valid) << row.hex;
        if (request) {
            EXPECT_EQ(Copy(request->data), Hex(row.data)) << row.hex;
        }
    }
}

TEST(OidRequest, QueryAnswers) {
    struct Row {
        const char* hex;
        bool valid;
        uint32_t status;
        uint32_t length;
        const char* data;
    };
    // Any status other than 0 gives a valid answer with empty data, whether it is the protocol's 2
    // or 0xC00000BB. In the offset row, 20 bytes were transferred, so 4 bytes of data at offset
    // 0x14 would end at 24.
    const Row rows[] = {
        {"10010100 04000000 10000000 00000000 00000600", true, 0, 4, "00000600"},
        {"10010100 08000000 10000000 02000000", true, 2, 8, ""},  // needs 8 bytes
        {"10010100 00000000 10000000 BB0000C0", true, 0xC00000BB, 0, ""},
        {"10010100 04000000 14000000 00000000 00000600", false, 0, 0, ""},  // offset past the data
        {"10010100 04000000 10000000 000000", false, 0, 0, ""},
    };
    for (const Row& row : rows) {
        Bytes bytes = Hex(row.hex);
        std::optional<OidQueryAnswer> answer = DecodeOidQueryAnswer(bytes);
        ASSERT_EQ(answer.has_value(), row.valid) << row.hex;
        // Refused rows end here; the zeros in their other columns are fillers that are not
        // compared.
        if (!answer)
            continue;
        EXPECT_EQ(answer->header.status, row.status) << row.hex;
        // The length is checked apart from the data, since for status 2 it is 8 while no data
        // follows.
        EXPECT_EQ(answer->header.length, row.length) << row.hex;
        EXPECT_EQ(Copy(answer->data), Hex(row.data)) << row.hex;
    }
}

// The tag goes into the last MAC byte and into all three texts, so entries with different tags
// compare unequal and a wrong order or a mixed-up field shows.
AdapterEntry SampleEntry(char16_t tag) {
    AdapterEntry entry;
    entry.mac = {0x00, 0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(tag)};
    entry.ndisVersion = 0x0501;
    entry.symbolicName = u"\\DEVICE\\{" + std::u16string(1, tag) + u"}";
    entry.name = u"{" + std::u16string(1, tag) + u"}";
    entry.description = u"Wireless adapter " + std::u16string(1, tag);
    entry.wireless = 1;
    return entry;
}

TEST(AdapterEntryLayout, FieldsAtTheirOffsets) {
    AdapterEntry entry;
    entry.mac = {1, 2, 3, 4, 5, 6};
    entry.ndisVersion = 0x0600;
    entry.symbolicName = u"S";
    entry.name = u"N";
    entry.description = u"D";
    entry.wireless = 2;
    // Single letters in the texts let the raw bytes be checked at fixed offsets, so an error made
    // alike in encoder and decoder cannot hide behind the round trip.
    std::optional<Bytes> bytes = EncodeAdapterEntry(entry);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), kAdapterEntrySize);
    // The first 12 bytes span the MAC, version 0x0600 as 00 06, then the first text at offset 8
    // with its terminator.
    EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 12), Hex("010203040506 0006 5300 0000"));
    EXPECT_EQ(Bytes(bytes->begin() + 0x208, bytes->begin() + 0x20C), Hex("4E00 0000"));
    EXPECT_EQ(Bytes(bytes->begin() + 0x408, bytes->begin() + 0x40C), Hex("4400 0000"));
    // Comparing up to the end also proves that the wireless word is the last field.
    EXPECT_EQ(Bytes(bytes->begin() + 0x608, bytes->end()), Hex("02000000"));
    EXPECT_EQ(DecodeAdapterEntry(*bytes), entry);
}

TEST(AdapterEntryLayout, TextFillsItsFieldOrIsRefused) {
    AdapterEntry entry = SampleEntry(u'A');
    // 256 characters fill the 512 bytes exactly, which is the longest text that can be encoded.
    entry.name = std::u16string(kAdapterTextChars, u'x');
    std::optional<Bytes> bytes = EncodeAdapterEntry(entry);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(DecodeAdapterEntry(*bytes)->name.size(), kAdapterTextChars);  // no terminator needed

    // One character more is refused rather than cut.
    entry.description = std::u16string(kAdapterTextChars + 1, u'x');
    EXPECT_EQ(EncodeAdapterEntry(entry), std::nullopt);
    EXPECT_EQ(DecodeAdapterEntry(Bytes(kAdapterEntrySize - 1)), std::nullopt);
}

TEST(Enumeration, CountThenWholeEntries) {
    EXPECT_EQ(EncodeEnumeration({}), Hex("00000000"));
    EXPECT_TRUE(DecodeEnumeration(Hex("00000000")).empty());
    // Three bytes cannot hold the count, which gives an empty list and not an error.
    EXPECT_TRUE(DecodeEnumeration(Hex("030000")).empty());

    const AdapterEntry entries[] = {SampleEntry(u'A'), SampleEntry(u'B'), SampleEntry(u'C')};
    std::optional<Bytes> bytes = EncodeEnumeration(entries);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), EnumerationSize(3));
    // Comparing whole vectors checks the order of the entries as well as their contents.
    EXPECT_EQ(DecodeEnumeration(*bytes),
              std::vector<AdapterEntry>(std::begin(entries), std::end(entries)));

    // Only entries wholly within the transferred bytes are read.
    Bytes cut(bytes->begin(), bytes->end() - 1);
    // The full answer has 4 + 3 * 1548 = 4648 bytes. The third entry starts at 3100 and needs all
    // the rest, so losing one byte loses that entry and keeps the first two.
    EXPECT_EQ(DecodeEnumeration(cut).size(), 2u);
    Bytes huge = *bytes;
    // A count of 0xFFFFFFFF must neither fail nor read on: the fourth entry would start at 4648,
    // the end of the buffer, so decoding stops after three.
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    EXPECT_EQ(DecodeEnumeration(huge).size(), 3u);

    AdapterEntry tooLong = SampleEntry(u'D');
    tooLong.symbolicName.assign(kAdapterTextChars + 1, u's');
    // A single entry with a text that is too long makes the whole enumeration fail to encode.
    EXPECT_EQ(EncodeEnumeration(std::span(&tooLong, 1)), std::nullopt);
}

TEST(EtherTypeList, CountOffsetValues) {
    const uint16_t types[] = {kEtherTypeEapol, kEtherTypePreauth};
    EXPECT_EQ(EncodeEtherTypes(types), Hex("02000000 08000000 8E88 C788"));

    struct Row {
        const char* hex;
        bool valid;
        std::vector<uint16_t> types;
    };
    // Offset 0x0A skips two filler bytes after the 8-byte header. The count 0x80000000 would have
    // a byte size of 0 in 32 bits and seem to fit.
    const Row rows[] = {
        {"02000000 08000000 8E88 C788", true, {0x888E, 0x88C7}},
        {"00000000 08000000", true, {}},
        {"01000000 0A000000 0000 8E88", true, {0x888E}},  // list offset honoured
        {"01000000 04000000 8E88", false, {}},            // list inside the header
        {"02000000 08000000 8E88", false, {}},            // count beyond the buffer
        {"00000080 08000000 8E88", false, {}},            // count whose byte size wraps 32 bits
        {"01000000 080000", false, {}},
    };
    for (const Row& row : rows) {
        // A temporary buffer is enough here, because the decoder returns a vector of its own and
        // not a view.
        std::optional<std::vector<uint16_t>> decoded = DecodeEtherTypes(Hex(row.hex));
        ASSERT_EQ(decoded.has_value(), row.valid) << row.hex;
        if (decoded) {
            EXPECT_EQ(*decoded, row.types) << row.hex;
        }
    }
}

TEST(PnpMessage, HeaderAndAdapterName) {
    EXPECT_EQ(EncodePnpMessage(ImdPnpEvt_AdapterAdded, u"{A}"),
              Hex("01000000 06000000 0C000000 7B00 4100 7D00"));
    // A message without a name still carries the full header: length 0 and data offset 12.
    EXPECT_EQ(EncodePnpMessage(ImdPnpEvt_QueueOverflow), Hex("04000000 00000000 0C000000"));

    struct Row {
        const char* hex;
        bool valid;
        std::u16string name;
    };
    // The length is in bytes, so 4 stands for two characters. Length 6 with 4 bytes present is
    // refused as a whole, not shortened to the name that fits.
    const Row rows[] = {
        {"00000000 04000000 0C000000 4100 4200", true, u"AB"},
        {"00000000 04000000 0E000000 0000 4100 4200", true, u"AB"},  // data offset honoured
        {"00000000 03000000 0C000000 4100 42", true, u"A"},          // odd length: whole units only
        {"00000000 06000000 0C000000 4100 4200", false, u""},        // name beyond the bytes read
        {"00000000 02000000 FFFFFFFF 4100", false, u""},             // offset + length wraps
        {"01000000 00000000 0C0000", false, u""},                    // 11 bytes
    };
    for (const Row& row : rows) {
        std::optional<std::u16string> name = DecodePnpAdapterName(Hex(row.hex));
        ASSERT_EQ(name.has_value(), row.valid) << row.hex;
        if (name) {
            EXPECT_EQ(*name, row.name) << row.hex;
        }
    }
}

TEST(AdapterMessageLayout, ValidOnlyWhenThePayloadLiesInTheBytesRead) {
    EXPECT_EQ(EncodeMessage(ImdMsg_Data, Hex("AB CD")), Hex("04000000 02000000 0C000000 ABCD"));

    struct Row {
        std::string hex;
        bool valid;
        uint32_t type;
        size_t payloadSize;
    };
    // 128 hex digits make 64 bytes of payload: length 0x40 ends exactly at the end of the 76
    // bytes, and 0x41 is one byte too long.
    const Row rows[] = {
        {"00000000 00000000 0C0000", false, 0, 0},  // 11 bytes
        {"04000000 00000000 0C000000", true, 4, 0},
        {"00000000 40000000 0C000000" + std::string(128, 'A'), true, 0, 64},
        {"00000000 41000000 0C000000" + std::string(128, 'A'), false, 0, 0},
        {"02000000 02000000 FFFFFFFF 0000", false, 0, 0},  // offset + length wraps
        {"07000000 01000000 0C000000 00 FF", true, 7, 1},  // unknown types still decode
    };
    for (const Row& row : rows) {
        // Kept in a variable because message->payload points into it.
        Bytes bytes = Hex(row.hex);
        std::optional<AdapterMessage> message = DecodeAdapterMessage(bytes);
        ASSERT_EQ(message.has_value(), row.valid) << row.hex;
        if (!message)
            continue;
        EXPECT_EQ(message->type, row.type) << row.hex;
        EXPECT_EQ(message->payload.size(), row.payloadSize) << row.hex;
    }
}

TEST(AdapterMessageLayout, AdapterEventRecords) {
    // The default empty data still gives a complete 12-byte record.
    EXPECT_EQ(EncodeAdapterEvent(GavexAdptEvt_MediaDisconnect), Hex("01000000 00000000 0C000000"));
    EXPECT_EQ(EncodeAdapterEvent(GavexAdptEvt_MediaSpecificIndication, Hex("AA")),
              Hex("02000000 01000000 0C000000 AA"));

    struct Row {
        const char* hex;
        bool valid;
        uint32_t event;
        const char* data;
    };
    // The offset is taken from the record: 0x0D with length 1 skips AA and yields BB. An offset of
    // 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits.
    const Row rows[] = {
        {"01000000 00000000 0C000000", true, 1, ""},
        {"02000000 02000000 0C000000 AABB", true, 2, "AABB"},
        {"02000000 01000000 0D000000 AABB", true, 2, "BB"},
        {"07000000 00000000 0C000000", true, 7, ""},        // unknown numbers are the reader's call
        {"02000000 03000000 0C000000 AABB", false, 0, ""},  // data beyond the payload
        {"02000000 02000000 FFFFFFFF AABB", false, 0, ""},
        {"01000000 00000000 0C0000", false, 0, ""},
    };
    for (const Row& row : rows) {
        // record->data is a view, so the bytes have to stay alive until the comparison below.
        Bytes bytes = Hex(row.hex);
        std::optional<AdapterEventRecord> record = DecodeAdapterEvent(bytes);
        ASSERT_EQ(record.has_value(), row.valid) << row.hex;
        if (!record)
            continue;
        EXPECT_EQ(record->event, row.event) << row.hex;
        EXPECT_EQ(Copy(record->data), Hex(row.data)) << row.hex;
    }
}

TEST(AdapterMessageLayout, ControlAndTracePayloads) {
    // 4096 is 0x1000, so its second byte is the one that is set.
    EXPECT_EQ(EncodeControl({kControlReadBufferTooSmall, 4096}), Hex("01000000 00100000"));
    EXPECT_EQ(DecodeControl(Hex("01000000 00100000")), (ControlMessage{1, 4096}));
    // Seven bytes hold the code but not the whole value, and a half message is refused.
    EXPECT_EQ(DecodeControl(Hex("00000000 000000")), std::nullopt);

    EXPECT_EQ(EncodeTraceText(u"hi"), Hex("6800 6900 0000"));
    struct Row {
        const char* hex;
        std::u16string text;
    };
    // Trace text has no refused input: whatever the payload holds, decoding gives the text found
    // so far, possibly empty.
    const Row rows[] = {
        {"6800 6900 0000", u"hi"},
        {"6800 6900", u"hi"},           // no terminator: up to the end of the payload
        {"6800 0000 6900 0000", u"h"},  // the first terminator ends the text
        {"6800 69", u"h"},              // a trailing odd byte is no unit
        {"", u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecodeTraceText(Hex(row.hex)), row.text) << row.hex;
}

TEST(AdapterMessageLayout, LlcSnapPatternsAtByte14) {
    // Two 6-byte addresses and a 2-byte field make the 14 bytes that come before the pattern; Hex
    // skips the blanks.
    const std::string ethernet = "FFFFFFFFFFFF 001122334455 0000 ";
    struct Row {
        std::string hex;
        LlcSnapKind kind;
    };
    // Rows with exactly the pattern's length and with one byte less mark the limits: 22 bytes for
    // Iapp and 20 for VendorLogData. The last row has the right bytes at offset 0 instead of 14
    // and stays Unknown.
    const Row rows[] = {
        {ethernet + "AAAA0300 40960000 0102", LlcSnapKind::Iapp},
        {ethernet + "AAAA0300 40960000", LlcSnapKind::Iapp},
        {ethernet + "AAAA0300 409600", LlcSnapKind::Unknown},  // too short for the IAPP pattern
        {ethernet + "AAAA0300 037F 01", LlcSnapKind::VendorLogData},
        {ethernet + "AAAA0300 037F", LlcSnapKind::VendorLogData},
        {ethernet + "AAAA0300 03", LlcSnapKind::Unknown},
        {ethernet + "AAAA0300 00000000", LlcSnapKind::Unknown},
        {"AAAA0300 037F", LlcSnapKind::Unknown},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ClassifyLlcSnap(Hex(row.hex)), row.kind) << row.hex;
}

}  // namespace
}  // namespace driver
