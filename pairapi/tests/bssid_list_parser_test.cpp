// The readers of information elements and of the BSS list, and the writer of announced vendor
// elements, on hand-built bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bssid_list_parser.h"
#include "hex_testing/hex.h"
#include "pairapi/krl_enums.h"

namespace {

using krltest::Hex;

// The elements and the expected Simple Config data are hex text, where spaces only group the
// bytes. The two DWORDs are sets of flags: in the table an RSN key management suite of type 1
// gives 0x10 and type 2 gives 0x20, and both together 0x30. Pairwise TKIP gives 4 and CCMP 8.
struct ElementCase {
    const char* name;
    const char* elements;
    DWORD authentication;
    DWORD encryption;
    const char* simple_config;
};

class InformationElements : public ::testing::TestWithParam<ElementCase> {};

TEST_P(InformationElements, GiveTheirFlagsAndSimpleConfigData) {
    const ElementCase& c = GetParam();
    // The elements are copied into a buffer of their exact size, so that a read past them is seen.
    const std::vector<BYTE> input = Hex(c.elements);
    std::vector<BYTE> exact(input);
    const ParsedElements parsed = ParseInformationElements(exact.data(), exact.size());
    EXPECT_EQ(parsed.authentication, c.authentication);
    EXPECT_EQ(parsed.encryption, c.encryption);
    EXPECT_EQ(parsed.simpleConfig, Hex(c.simple_config));
}

// The cut cases differ between the two element kinds. In RsnPairwiseOverrunIgnoresTheElement the
// 12 bytes are version 2, group 4, count 2 and one suite of 4, while the count claims two suites,
// so nothing is taken. In WpaSuitesReadAsFarAsHeld 7 bytes follow a count of 3, which hold one
// whole suite, and its flag 8 is kept. A group cipher gives no flag by itself, as WpaGroupOnly
// shows, but a pairwise suite of type 0 takes its place: group TKIP then gives 4.
INSTANTIATE_TEST_SUITE_P(
    Table, InformationElements,
    ::testing::Values(
        ElementCase{"RsnCcmpPsk", "30 14 0100 000FAC04 0100 000FAC04 0100 000FAC02 0000", 0x20, 8,
                    ""},
        ElementCase{"RsnGroupSuiteStandsForTheGroupCipher",
                    "30 12 0100 000FAC02 0100 000FAC00 0100 000FAC01", 0x10, 4, ""},
        ElementCase{"RsnTwoPairwiseAndTwoKeyManagement",
                    "30 1A 0100 000FAC04 0200 000FAC02 000FAC04 0200 000FAC01 000FAC02", 0x30, 0x0C,
                    ""},
        ElementCase{"RsnPairwiseOverrunIgnoresTheElement", "30 0C 0100 000FAC04 0200 000FAC04", 0,
                    0, ""},
        ElementCase{"RsnKeyManagementOverrunKeepsTheCiphers",
                    "30 10 0100 000FAC04 0100 000FAC04 0300 0000", 0, 8, ""},
        ElementCase{"RsnKeyManagementCountCut", "30 0D 0100 000FAC04 0100 000FAC04 01", 0, 8, ""},
        ElementCase{"RsnCountCut", "30 07 0100 000FAC04 01", 0, 0, ""},
        ElementCase{"RsnVersionOnly", "30 02 0100", 0, 0, ""},
        ElementCase{"RsnHugeCount", "30 0A 0100 000FAC04 FFFF 0000", 0, 0, ""},
        ElementCase{"WpaTkipPsk", "DD 16 0050F2 01 0100 0050F202 0100 0050F202 0100 0050F202", 2, 4,
                    ""},
        ElementCase{"WpaSuitesReadAsFarAsHeld",
                    "DD 13 0050F2 01 0100 0050F202 0300 0050F204 0050F2", 0, 8, ""},
        ElementCase{"WpaKeyManagementCut", "DD 14 0050F2 01 0100 0050F202 0100 0050F202 0500 0050",
                    0, 4, ""},
        ElementCase{"WpaGroupOnly", "DD 0A 0050F2 01 0100 0050F202", 0, 0, ""},
        ElementCase{"WpaOtherVersionIgnored",
                    "DD 16 0050F2 01 0200 0050F202 0100 0050F202 0100 0050F202", 0, 0, ""},
        ElementCase{"UnknownSuitesAddNothing",
                    "30 14 0100 000FAC04 0100 00112203 0100 000FAC09 0000", 0, 0, ""},
        ElementCase{"TwoSimpleConfigElementsConcatenated",
                    "DD 09 0050F204 104A000110 DD 09 0050F204 1044000102", 0, 0,
                    "104A000110 1044000102"},
        ElementCase{"SimpleConfigWithoutData", "DD 04 0050F204", 0, 0, ""},
        ElementCase{"ShortVendorElement", "DD 03 0050F2", 0, 0, ""},
        ElementCase{"OverrunningElementEndsTheWalk", "DD 09 0050F204 104A000110 DD 20 0050F204 10",
                    0, 0, "104A000110"},
        ElementCase{"LoneIdByte", "30", 0, 0, ""},
        ElementCase{"OtherElementsSkipped",
                    "00 04 486F6D65 01 02 8284 30 14 0100 000FAC04 0100 000FAC04 "
                    "0100 000FAC01 0000",
                    0x10, 8, ""}),
    [](const ::testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

TEST(ChannelFromFrequency, CoversBothBandsAndJapan) {
    struct Case {
        unsigned mhz;
        unsigned channel;
    };
    // Channels 1 to 13 lie 5 MHz apart from 2412, and 14 stands off that grid at 2484. The numbers
    // of the 4.9 GHz channels agree with (MHz - 5000) / 5 taken modulo 256: 4920 gives -16, which
    // is 240, and 4980 gives -4, which is 252.
    for (const Case& c : {Case{2412, 1}, Case{2437, 6}, Case{2472, 13}, Case{2484, 14},
                          Case{4920, 240}, Case{4980, 252}}) {
        EXPECT_EQ(ChannelFromFrequency(c.mhz), c.channel) << c.mhz;
    }
}

// Each element has 6 bytes before its data: the id, the length and the four bytes 0050F204. The
// length counts those four, so a full element of 250 data bytes says 254, and the remaining 50
// bytes of the 300 give 54. The second element starts at 6 + 250 = 256. An empty stream still
// gives one element, without data.
TEST(SimpleConfigVendorIes, SplitTheStreamIntoElementsOfAtMost250Bytes) {
    const std::vector<BYTE> empty = BuildSimpleConfigVendorIes({});
    EXPECT_EQ(empty, Hex("DD04 0050F204"));

    std::vector<BYTE> stream(300);
    for (size_t index = 0; index < stream.size(); ++index)
        stream[index] = static_cast<BYTE>(index);
    const std::vector<BYTE> elements = BuildSimpleConfigVendorIes(stream);
    ASSERT_EQ(elements.size(), 2 * 6 + 300u);
    EXPECT_EQ(elements[0], 0xDD);
    EXPECT_EQ(elements[1], 254);
    EXPECT_EQ(std::vector<BYTE>(elements.begin() + 2, elements.begin() + 6), Hex("0050F204"));
    EXPECT_EQ(elements[6 + 250], 0xDD);
    EXPECT_EQ(elements[6 + 250 + 1], 54);
    // Read back, the elements give the stream.
    EXPECT_EQ(ParseInformationElements(elements.data(), elements.size()).simpleConfig, stream);
}

// ---- The BSS list ----

struct Record {
    // Identifies the record in the results, since Walk reports the last byte of the address.
    BYTE mac_last = 1;
    std::string ssid = "Net";
    DWORD privacy = 0;
    DWORD infrastructure = 1;
    std::vector<BYTE> elements;    // after the 12 fixed bytes
    // Both deltas are unsigned and wrap, so a cast negative number makes the field smaller than
    // the truth.
    uint32_t length_delta = 0;     // added to the record's Length field
    uint32_t ie_length_delta = 0;  // added to its IELength field
};

// Writes in the host's byte order. memcpy allows an offset that is not aligned, and the caller
// must have sized the vector to hold offset + 4 bytes.
void PutU32(std::vector<BYTE>& out, size_t offset, uint32_t value) {
    std::memcpy(out.data() + offset, &value, sizeof(value));
}

// The offsets are those of NDIS_WLAN_BSSID_EX: 116 bytes up to the elements, which open with 12
// fixed bytes (timestamp, beacon interval, capabilities). A record without further elements is
// therefore 128 bytes long.
std::vector<BYTE> EncodeRecord(const Record& record) {
    const size_t ie_length = 12 + record.elements.size();
    std::vector<BYTE> bytes(116 + ie_length, 0);
    PutU32(bytes, 0, static_cast<uint32_t>(bytes.size()) + record.length_delta);
    bytes[4] = 0x02;
    bytes[9] = record.mac_last;
    // The true length is written although at most 32 characters are copied, so a 40 character SSID
    // claims more than its field holds.
    PutU32(bytes, 12, static_cast<uint32_t>(record.ssid.size()));
    std::memcpy(bytes.data() + 16, record.ssid.data(), std::min<size_t>(record.ssid.size(), 32));
    PutU32(bytes, 48, record.privacy);
    PutU32(bytes, 52, static_cast<uint32_t>(-50));
    PutU32(bytes, 56, 3);
    PutU32(bytes, 72, 2437000);
    PutU32(bytes, 92, record.infrastructure);
    bytes[96] = 0x82;
    PutU32(bytes, 112, static_cast<uint32_t>(ie_length) + record.ie_length_delta);
    std::copy(record.elements.begin(), record.elements.end(), bytes.begin() + 116 + 12);
    return bytes;
}

// The count is given apart from the records, so that a test can announce more records than the
// list holds.
std::vector<BYTE> EncodeList(uint32_t count, const std::vector<Record>& records) {
    std::vector<BYTE> list(4);
    PutU32(list, 0, count);
    for (const Record& record : records) {
        const std::vector<BYTE> bytes = EncodeRecord(record);
        list.insert(list.end(), bytes.begin(), bytes.end());
    }
    return list;
}

// Gives the address bytes of the records found, in list order, up to the first empty result of
// Next. The list is copied to a buffer of its own size, so that a read past its end can be
// noticed.
std::vector<BYTE> Walk(const std::vector<BYTE>& list, bool only_wps) {
    std::vector<BYTE> exact(list);
    CBssidListWalk walk(exact.data(), exact.size());
    std::vector<BYTE> found;
    while (const std::optional<BssRecord> bss = walk.Next(only_wps))
        found.push_back(bss->macAddress[5]);
    return found;
}

TEST(BssidListWalk, ReadsTheFieldsOfARecord) {
    Record record;
    record.ssid = std::string(40, 'S');  // SsidLength above 32 is cut to 32
    record.privacy = 1;
    record.elements = Hex("DD09 0050F204 104A000110");
    const std::vector<BYTE> list = EncodeList(1, {record});
    CBssidListWalk walk(list.data(), list.size());
    const std::optional<BssRecord> bss = walk.Next(false);
    ASSERT_TRUE(bss);
    EXPECT_EQ(bss->ssid, std::string(32, 'S'));
    EXPECT_EQ(bss->privacy, 1u);
    EXPECT_EQ(bss->rssi, -50);
    EXPECT_EQ(bss->networkTypeInUse, 3u);
    EXPECT_EQ(bss->dsConfigKhz, 2437000u);
    EXPECT_EQ(bss->supportedRates[0], 0x82);
    EXPECT_EQ(bss->elements.simpleConfig, Hex("104A000110"));
    EXPECT_FALSE(walk.Next(false));
}

TEST(BssidListWalk, SkipsIndependentNetworksAndWithOnlyWpsThoseWithoutSimpleConfig) {
    Record wps;
    wps.mac_last = 1;
    wps.elements = Hex("DD09 0050F204 104A000110");
    Record plain;
    plain.mac_last = 2;
    // Copies the record that has Simple Config data, so that the infrastructure mode of 0 is the
    // one reason left for skipping it in both walks.
    Record adhoc = wps;
    adhoc.mac_last = 3;
    adhoc.infrastructure = 0;
    const std::vector<BYTE> list = EncodeList(3, {wps, plain, adhoc});
    EXPECT_EQ(Walk(list, false), (std::vector<BYTE>{1, 2}));
    EXPECT_EQ(Walk(list, true), (std::vector<BYTE>{1}));
}

TEST(BssidListWalk, ChecksEveryCountAndLengthBeforeItReads) {
    Record good;
    good.mac_last = 1;
    struct Case {
        const char* name;
        std::vector<BYTE> list;
        std::vector<BYTE> found;
    };
    Record zero_length = good;
    zero_length.mac_last = 3;
    // The true length is 128, so the field becomes 0. A walk that stepped forward by it would stay
    // on the same record. The case expects the walk to end there, without the good record that
    // follows.
    zero_length.length_delta = static_cast<uint32_t>(-(116 + 12));
    Record long_length = good;
    long_length.mac_last = 4;
    // The field says 1128, far past the end of the list. The good record before it is still found,
    // so a bad record does not undo earlier results.
    long_length.length_delta = 1000;
    Record long_elements = good;
    long_elements.mac_last = 5;
    // The field says 13 where the record holds 12. In the list another record follows, so the
    // extra byte would still lie inside the buffer: the length has to be checked against the
    // record and not just against the list.
    long_elements.ie_length_delta = 1;
    Record huge_elements = good;
    huge_elements.mac_last = 6;
    // 12 + 0xFFFFFF00 gives 0xFFFFFF0C, which is almost 4 GiB, or -244 if it were taken as signed.
    huge_elements.ie_length_delta = 0xFFFFFF00u;
    std::vector<BYTE> truncated = EncodeList(1, {good});
    // One byte less leaves 127 bytes after the count, while the record's own Length still says
    // 128.
    truncated.pop_back();
    const Case cases[] = {
        {"count larger than the records", EncodeList(5, {good}), {1}},
        {"no header", {}, {}},
        {"header cut", {1, 0}, {}},
        {"record cut", truncated, {}},
        {"length below the fixed fields", EncodeList(2, {zero_length, good}), {}},
        {"length past the list", EncodeList(2, {good, long_length}), {1}},
        {"elements past the record", EncodeList(2, {long_elements, good}), {}},
        {"huge element length", EncodeList(1, {huge_elements}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(c.list, false), c.found) << c.name;
}

}  // namespace
