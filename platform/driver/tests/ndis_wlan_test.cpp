// The NDIS 802.11 records the radio answers, checked against bytes built by hand from the layouts,
// and the decoders of what a client sets.
#include <gtest/gtest.h>

#include "driver/bssid_list.h"
#include "driver/ndis_wlan.h"
#include "hex_testing/hex.h"

namespace driver {
namespace {

using krltest::Hex;
using krltest::Join;

// The beacon period and the infrastructure mode are not set here, so the record below pins their
// defaults too: 100 (0x64) and 1. The rates fill the first four bytes of a 16-byte field, and the
// rest stays zero.
BssidEntry PrivateNetwork() {
    BssidEntry entry;
    entry.macAddress = {0x02, 0x00, 0x00, 0x00, 0x01, 0x01};
    entry.ssid = {'N', 'e', 't'};
    entry.privacy = 1;
    // A negative RSSI goes out as a 32-bit two's complement value, so -40 becomes 0xFFFFFFD8, low
    // byte first.
    entry.rssi = -40;
    entry.networkTypeInUse = Ndis802_11OFDM24;
    entry.dsConfigKhz = 2437000;
    entry.supportedRates = {0x82, 0x84, 0x8B, 0x96};
    // Eight different bytes make a wrong byte order visible; the record must hold them as 08 07
    // ... 01.
    entry.timestamp = 0x0102030405060708;
    entry.capability = kCapabilityEss | kCapabilityPrivacy;
    // One element of id, length and five bytes makes 7 bytes. With the 12 fixed beacon fields
    // IELength is 19, and 116 + 19 = 135 is rounded up to a record length of 136. The padding
    // counts in Length but not in IELength.
    entry.elements = Hex("DD05 0050F204 AA");
    return entry;
}

// The record of PrivateNetwork(): 116 fixed bytes, 12 fixed beacon fields, 7 element bytes and one
// byte of padding.
const Bytes kPrivateNetworkRecord = Hex(
    "88000000"           // Length 136
    "020000000101 0000"  // MacAddress, reserved
    "03000000 4E6574 0000000000000000000000000000000000000000000000000000000000"  // SSID
    "01000000"                                                                    // Privacy
    "D8FFFFFF"                                                                    // Rssi -40
    "03000000"                             // NetworkTypeInUse OFDM24
    "20000000 64000000 00000000 882F2500"  // Configuration: Length, BeaconPeriod, ATIM, DSConfig
    "10000000 00000000 00000000 00000000"  // FH configuration
    "01000000"                             // InfrastructureMode
    "82848B96 000000000000000000000000"    // SupportedRates
    "13000000"                             // IELength 19
    "0807060504030201 6400 1100"           // timestamp, beacon interval, capability
    "DD050050F204AA"                       // elements
    "00");                                 // padding

TEST(BssidList, RecordLayoutMatchesTheHandBuiltBytes) {
    EXPECT_EQ(EncodeBssidEntry(PrivateNetwork()), kPrivateNetworkRecord);
}

TEST(BssidList, ListIsACountThenRecordsThatEachSayTheirLength) {
    // This record has no elements and no privacy, so it ends right after the 12 beacon fields: 116
    // + 12 = 128 (0x80), already a multiple of four and therefore unpadded.
    BssidEntry adhoc;
    adhoc.macAddress = {0x02, 0, 0, 0, 0, 0x0A};
    adhoc.ssid = Bytes(40, 'x');  // cut to 32
    adhoc.rssi = 0;
    adhoc.networkTypeInUse = Ndis802_11OFDM5;
    // The beacon period appears twice in a record, as 32 bits in the configuration (00020000) and
    // as 16 bits in the beacon fields (0002). A value with a nonzero high byte checks both widths.
    adhoc.beaconPeriod = 0x0200;
    adhoc.dsConfigKhz = 5180000;
    adhoc.infrastructureMode = Ndis802_11IBSS;
    adhoc.capability = kCapabilityIbss;
    const Bytes adhocRecord = Join(Hex("80000000 02000000000A 0000 20000000"), Bytes(32, 'x'),
                                   Hex("00000000 00000000 02000000"
                                       "20000000 00020000 00000000 600A4F00"
                                       "10000000 00000000 00000000 00000000"
                                       "00000000"
                                       "00000000000000000000000000000000"
                                       "0C000000"
                                       "0000000000000000 0002 0200"));
    const BssidEntry entries[] = {PrivateNetwork(), adhoc};
    // A reader finds the next record by adding the Length of the current one: the first starts at
    // offset 4, after the count, and the second at 4 + 136 = 140.
    EXPECT_EQ(EncodeBssidList(entries), Join(Hex("02000000"), kPrivateNetworkRecord, adhocRecord));
    EXPECT_EQ(EncodeBssidList({}), Hex("00000000"));
}

TEST(NdisWlan, SsidRecords) {
    EXPECT_EQ(EncodeSsid(Bytes{'a', 'b'}), Join(Hex("02000000 6162"), Bytes(30, 0)));
    // Encoding cuts an overlong name to 32 bytes, while decoding, in the rows below, refuses a
    // length above 32.
    EXPECT_EQ(EncodeSsid(Bytes(33, 'z')), Join(Hex("20000000"), Bytes(32, 'z')));

    struct Row {
        const char* what;
        Bytes record;
        std::optional<Bytes> ssid;
    };
    // A record needs 36 bytes, four for the length and 32 for the name; more is accepted and
    // ignored. The row with SsidLength 33 has 37 bytes, so the name would fit in the buffer and
    // the limit of 32 alone refuses it. An empty name is a valid result, distinct from no result.
    const Row rows[] = {
        {"two bytes", Join(Hex("02000000 6162"), Bytes(30, 0)), Bytes{'a', 'b'}},
        {"empty", Bytes(36, 0), Bytes{}},
        {"32 bytes", Join(Hex("20000000"), Bytes(32, 'z')), Bytes(32, 'z')},
        {"longer buffer", Join(Hex("01000000 41"), Bytes(40, 0)), Bytes{'A'}},
        {"35 bytes", Join(Hex("01000000 41"), Bytes(30, 0)), std::nullopt},
        {"SsidLength 33", Join(Hex("21000000"), Bytes(33, 'z')), std::nullopt},
        {"SsidLength beyond any buffer", Join(Hex("FFFFFFFF"), Bytes(32, 0)), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecodeSsid(row.record), row.ssid) << row.what;
}

TEST(NdisWlan, SetValues) {
    EXPECT_EQ(DecodeU32Value(Hex("07000000")), 7u);
    // Bytes after the value are ignored; a buffer that is too short gives no value.
    EXPECT_EQ(DecodeU32Value(Hex("0700000000")), 7u);
    EXPECT_EQ(DecodeU32Value(Hex("070000")), std::nullopt);
    EXPECT_EQ(DecodeMacAddress(Hex("020000000101")), (MacAddress{2, 0, 0, 0, 1, 1}));
    EXPECT_EQ(DecodeMacAddress(Hex("0200000001")), std::nullopt);
}

TEST(NdisWlan, CapabilityAndNetworkTypeRecords) {
    const AuthEncryption pairs[] = {{Ndis802_11AuthModeOpen, Ndis802_11EncryptionDisabled},
                                    {Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled}};
    // The length 0x20 is 16 header bytes plus two pairs of 8. The argument 8 becomes the third
    // word and the number of pairs the fourth.
    EXPECT_EQ(EncodeCapability(8, pairs),
              Hex("20000000 02000000 08000000 02000000 00000000 01000000 07000000 06000000"));
    const uint32_t types[] = {Ndis802_11DS, Ndis802_11OFDM24};
    EXPECT_EQ(EncodeNetworkTypeList(types), Hex("02000000 01000000 03000000"));
}

TEST(NdisWlan, AnnouncedElementsBuffer) {
    const Bytes elements = Hex("DD09 0050F204 104A000110");
    // The first word counts the whole buffer, 16 + 11 = 27 (0x1B), and the fourth the elements
    // alone, 11 (0x0B).
    EXPECT_EQ(EncodeAnnouncedIes(elements),
              Join(Hex("1B000000 01000000 01000000 0B000000"), elements));
    EXPECT_EQ(EncodeAnnouncedIes({}), Hex("10000000 01000000 01000000 00000000"));

    struct Row {
        const char* what;
        Bytes buffer;
        std::optional<Bytes> elements;
    };
    // The last two rows have header lengths that agree with the buffer, so they are refused
    // because the decoder also walks the elements: DD05 promises five bytes where four follow, and
    // a lone DD has no length byte.
    const Row rows[] = {
        {"one element", EncodeAnnouncedIes(elements), elements},
        {"two elements", EncodeAnnouncedIes(Hex("DD0400 50F204 DD0500 50F20411")),
         Hex("DD040050F204DD050050F20411")},
        {"no elements", EncodeAnnouncedIes({}), Bytes{}},
        {"shorter than the header", Hex("10000000 01000000 01000000"), std::nullopt},
        {"total length above the size", Hex("11000000 01000000 01000000 00000000"), std::nullopt},
        {"element length above the rest",
         Join(Hex("12000000 01000000 01000000 03000000"), Hex("DD00")), std::nullopt},
        {"second word not 1", Hex("10000000 02000000 01000000 00000000"), std::nullopt},
        {"third word not 1", Hex("10000000 01000000 00000000 00000000"), std::nullopt},
        {"element cut short", EncodeAnnouncedIes(Hex("DD05 0050F204")), std::nullopt},
        {"lone id byte", EncodeAnnouncedIes(Hex("DD")), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecodeAnnouncedIes(row.buffer), row.elements) << row.what;
}

TEST(NdisWlan, ChannelFrequencies) {
    // Channels 1 to 13 follow 2407 + 5 * channel, so 6 gives 2437, and channel 14 stands apart at
    // 2484. From 32 on it is 5000 + 5 * channel, so 36 gives 5180. The rows without a frequency
    // lie just outside these ranges.
    const std::pair<uint8_t, std::optional<uint32_t>> rows[] = {
        {1, 2412},         {6, 2437},          {13, 2472},         {14, 2484},
        {32, 5160},        {36, 5180},         {165, 5825},        {177, 5885},
        {0, std::nullopt}, {15, std::nullopt}, {31, std::nullopt}, {178, std::nullopt},
    };
    // The cast prints the channel as a number; a uint8_t would be streamed as a character.
    for (const auto& [channel, frequency] : rows)
        EXPECT_EQ(ChannelFrequencyMhz(channel), frequency) << int(channel);
}

}  // namespace
}  // namespace driver
