// The simulated radio through the device: its OID answers, the BSSID list of its scans, the
// association state machine and its media events, and the sets it refuses.
#include <gtest/gtest.h>

#include <thread>

#include "hex_testing/hex.h"
#include "radio_fixture.h"

namespace driver::testing {

using krltest::Hex;
using krltest::Join;
namespace {

// The records the four configured networks give, written out field by field.
std::vector<BssidEntry> ConfiguredNetworks() {
    // The expected values come from RadioConfigText(). Whatever that text leaves out for a network
    // shows up here as a default of the radio, such as the rates of "Home" or the RSSI and channel
    // of "Party".
    BssidEntry homeStrong;
    homeStrong.macAddress = kHomeStrong;
    homeStrong.ssid = {'H', 'o', 'm', 'e'};
    homeStrong.privacy = 1;
    homeStrong.rssi = -40;
    homeStrong.networkTypeInUse = Ndis802_11OFDM24;
    // The record gives the frequency in kHz: channel 1 is 2412 MHz, hence 2412000.
    homeStrong.dsConfigKhz = 2412000;
    // The configuration names no rates, so these twelve are the 2.4 GHz default. Each byte counts
    // units of 500 kbit/s and its high bit marks a basic rate: 0x82 is a basic 1 Mbit/s, 0x6C is
    // 54 Mbit/s.
    homeStrong.supportedRates = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12,
                                 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
    homeStrong.capability = 0x0011;
    // The radio builds the leading elements itself: SSID (00), the first eight rates (01), the
    // channel (03) and the remaining four rates (32). The configured "ie" lines follow in their
    // order, so a change to the built elements shifts everything behind them.
    homeStrong.elements =
        Hex("0004 486F6D65  0108 82848B960C121824  030101  3204 3048606C"
            "3014 0100 000FAC04 0100 000FAC04 0100 000FAC02 0000"
            "DD0E 0050F204 104A000110 1044000102");

    // Copying keeps the SSID, privacy, rates and capability, which both "Home" access points
    // share. What differs is set again below.
    BssidEntry homeWeak = homeStrong;
    homeWeak.macAddress = kHomeWeak;
    homeWeak.rssi = -70;
    homeWeak.dsConfigKhz = 2462000;
    // Without "ie" lines the elements end after the extended rates; the channel element now says
    // 11 (0B).
    homeWeak.elements = Hex("0004 486F6D65  0108 82848B960C121824  03010B  3204 3048606C");

    BssidEntry cafe;
    cafe.macAddress = kCafe;
    cafe.ssid = {'C', 'a', 'f', 'e'};
    cafe.rssi = -55;
    cafe.networkTypeInUse = Ndis802_11OFDM5;
    cafe.dsConfigKhz = 5180000;
    // The eight default rates of the 5 GHz band fit in one rates element, so there is no element
    // 32, and the expected bytes hold no channel element for this network either.
    cafe.supportedRates = {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
    cafe.capability = 0x0001;
    cafe.elements = Hex("0004 43616665  0108 8C129824B048606C");

    BssidEntry party;
    party.macAddress = kParty;
    party.ssid = {'P', 'a', 'r', 't', 'y'};
    // The configuration gives this network neither an RSSI nor a channel: -50 and channel 6 (2437
    // MHz) are the defaults.
    party.rssi = -50;
    party.dsConfigKhz = 2437000;
    party.infrastructureMode = Ndis802_11IBSS;
    party.supportedRates = {0x02, 0x04, 0x0B, 0x16};
    // An ad hoc network sets the IBSS bit (0x0002) in place of the ESS bit (0x0001) that the three
    // others carry.
    party.capability = 0x0002;
    party.elements = Hex("0005 5061727479  0104 02040B16  030106");
    // The order is that of the configuration. The list is compared byte for byte, and the scan
    // test below erases a network by its index here.
    return {homeStrong, homeWeak, cafe, party};
}

class Radio : public RadioTest {};

TEST_F(Radio, ScanListHoldsTheConfiguredNetworksWithTheirElements) {
    UseConfig(RadioConfigText());
    HANDLE link = OpenAdapter();
    // No scan was asked for on this handle, so the networks of the configuration are listed from
    // the start.
    EXPECT_EQ(Query(link, OID_802_11_BSSID_LIST), EncodeBssidList(ConfiguredNetworks()));

    // A buffer one byte short is answered with the length the list needs.
    const auto size = static_cast<uint32_t>(EncodeBssidList(ConfiguredNetworks()).size());
    // This goes through Ioctl() because Query() turns every status but success into an empty
    // optional, which would hide the header that carries the needed length.
    IoctlResult tooSmall =
        Ioctl(link, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({OID_802_11_BSSID_LIST, size - 1}),
              kOidHeaderSize + size - 1);
    std::optional<OidQueryAnswer> answer = DecodeOidQueryAnswer(tooSmall.output);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.status, kOidStatusBufferTooSmall);
    EXPECT_EQ(answer->header.length, size);
}

TEST_F(Radio, ScansListTheNetworksInReachAtTheirTime) {
    UseConfig(RadioConfigText());
    HANDLE link = OpenAdapter();
    std::vector<BssidEntry> networks = ConfiguredNetworks();
    // Zero scans are counted although the list can already be read; the counter follows the scan
    // OIDs, not the queries.
    EXPECT_EQ(Status().scans, 0u);

    // One network comes and one goes before the scan, so the same query checks that neither change
    // shows early.
    AccessPointConfig newcomer;
    newcomer.bssid = {0x02, 0, 0, 0, 0x04, 0x01};
    newcomer.ssid = {'N', 'e', 'w'};
    // Channel 14 is the exception in the channel formula: 2484 MHz, which is expected below as
    // 2484000 kHz and as channel element 0E.
    newcomer.channel = 14;
    newcomer.rates = Hex("8C");
    ASSERT_TRUE(test::PutAccessPoint(kAdapter, newcomer));
    ASSERT_TRUE(test::LoseAccessPoint(kAdapter, kHomeWeak));
    EXPECT_EQ(Query(link, OID_802_11_BSSID_LIST), EncodeBssidList(networks))
        << "changes wait for a scan";

    ASSERT_TRUE(Set(link, OID_802_11_BSSID_LIST_SCAN));
    // Only the BSSID, SSID, channel and rate were given for the newcomer, so the RSSI of -50 and
    // the plain ESS capability are defaults.
    BssidEntry expected;
    expected.macAddress = newcomer.bssid;
    expected.ssid = newcomer.ssid;
    expected.rssi = -50;
    expected.dsConfigKhz = 2484000;
    expected.supportedRates = {0x8C};
    expected.capability = 0x0001;
    expected.elements = Hex("0003 4E6577  0101 8C  03010E");
    // Index 1 is the weaker "Home", the access point lost above. The others keep their order and
    // the newcomer goes to the end.
    networks.erase(networks.begin() + 1);
    networks.push_back(expected);
    EXPECT_EQ(Query(link, OID_802_11_BSSID_LIST), EncodeBssidList(networks));

    // Replacing an access point keeps its place; the maker's scan OID scans as well.
    newcomer.rssi = -20;
    // The BSSID is already known, so this replaces the entry and adds none. The new RSSI again
    // takes a scan to reach the list.
    ASSERT_TRUE(test::PutAccessPoint(kAdapter, newcomer));
    ASSERT_TRUE(Set(link, OID_VENDOR_START_SCAN));
    networks.back().rssi = -20;
    EXPECT_EQ(Query(link, OID_802_11_BSSID_LIST), EncodeBssidList(networks));
    // One scan came from the standard OID and one from the maker's; the three list queries added
    // none.
    EXPECT_EQ(Status().scans, 2u);
}

TEST_F(Radio, QueriesAnswerTheConfigurationAndTheState) {
    // These OIDs head the supported list in each row that asks for it. They are 32-bit values with
    // the low byte first, so 1501010D is 0x0D010115.
    const Bytes commonOids =
        Hex("01010100 07010100 10010100 14010100 01010200 02010200 03010200 04010200 01020200 "
            "02020200 03020200 04020200 05020200 06020200 07020200 08020200 09020200 0A020200 "
            "0B020200 0C020200 0D020200 0101010D 0201010D 0801010D 1501010D 1801010D 1A01010D "
            "1B01010D");
    struct Row {
        const char* what;
        std::string adapterExtra;
        uint32_t oid;
        std::optional<Bytes> answer;
    };
    // Some rows depend on each other. Switching off announced elements and capabilities removes
    // exactly 0x0D010122 and 0xFF240001 from the maker's list. The default capability record has
    // 16 + 11 * 8 = 104 (0x68) bytes for its 11 pairs. An "oid" line in the configuration answers
    // before the radio does. Such an OID joins the end of the list when it is new, as 0xFF000001
    // does, while 0x0D010115 is there already and is not repeated.
    const Row rows[] = {
        {"supported list of the maker's driver", "driver_id 0x17EC\n", OID_GEN_SUPPORTED_LIST,
         Join(commonOids, Hex("2201010D 0302010D 0602010D 1702010D 1202020D 1D0000FF 0E0021FF "
                              "100021FF 110021FF 120021FF 130021FF 140021FF 160021FF 010024FF"))},
        {"supported list of a foreign driver", "", OID_GEN_SUPPORTED_LIST,
         Join(commonOids, Hex("2201010D 0302010D 0602010D 1702010D 1202020D"))},
        {"supported list without announced elements and capability",
         "driver_id 0x17EC\nannounced_ies no\ncapabilities none\n", OID_GEN_SUPPORTED_LIST,
         Join(commonOids, Hex("0302010D 0602010D 1702010D 1202020D 1D0000FF 0E0021FF 100021FF "
                              "110021FF 120021FF 130021FF 140021FF 160021FF"))},
        {"driver identification", "driver_id 0x17EC\n", OID_VENDOR_DRIVER_IDENTIFICATION,
         Join(Hex("EC17"), Bytes(30, 0))},
        {"no driver identification from a foreign driver", "", OID_VENDOR_DRIVER_IDENTIFICATION,
         std::nullopt},
        {"media disconnected", "", OID_GEN_MEDIA_CONNECT_STATUS, Hex("01000000")},
        {"no BSSID while not associated", "", OID_802_11_BSSID, std::nullopt},
        {"no RSSI while not associated", "", OID_802_11_RSSI, std::nullopt},
        {"empty SSID while not associated", "", OID_802_11_SSID, Bytes(36, 0)},
        {"infrastructure mode", "", OID_802_11_INFRASTRUCTURE_MODE, Hex("01000000")},
        {"open authentication", "", OID_802_11_AUTHENTICATION_MODE, Hex("00000000")},
        {"encryption disabled", "", OID_802_11_ENCRYPTION_STATUS, Hex("01000000")},
        {"network types of a dual-band adapter", "", OID_802_11_NETWORK_TYPES_SUPPORTED,
         Hex("03000000 01000000 03000000 02000000")},
        {"network types of a 2.4 GHz adapter", "bands 2.4\n", OID_802_11_NETWORK_TYPES_SUPPORTED,
         Hex("02000000 01000000 03000000")},
        {"network types of a 5 GHz adapter", "bands 5\n", OID_802_11_NETWORK_TYPES_SUPPORTED,
         Hex("01000000 02000000")},
        {"802.11n of the maker's driver", "driver_id 0x17EC\nht yes\n", OID_VENDOR_HT_CAPABILITY,
         Hex("01000000")},
        {"no 802.11n by default", "driver_id 0x17EC\n", OID_VENDOR_HT_CAPABILITY, Hex("00000000")},
        {"no 802.11n answer from a foreign driver", "ht yes\n", OID_VENDOR_HT_CAPABILITY,
         std::nullopt},
        {"configured capability pairs", "capabilities open/disabled wpa2psk/aes\n",
         OID_802_11_CAPABILITY,
         Hex("20000000 02000000 08000000 02000000 00000000 01000000 07000000 06000000")},
        {"default capability pairs", "", OID_802_11_CAPABILITY,
         Join(Hex("68000000 02000000 08000000 0B000000"),
              Hex("00000000 01000000 00000000 00000000 01000000 00000000 03000000 04000000 "
                  "03000000 06000000"
                  "04000000 04000000 04000000 06000000 06000000 04000000 06000000 06000000 "
                  "07000000 04000000"
                  "07000000 06000000"))},
        {"no capability", "capabilities none\n", OID_802_11_CAPABILITY, std::nullopt},
        {"table answers first", "oid 0x0D010217 hex:01000000FF\n", OID_802_11_BSSID_LIST,
         Hex("01000000FF")},
        {"table OIDs are listed", "oid 0xFF000001 u32:1\noid 0x0D010115 u32:2\n",
         OID_GEN_SUPPORTED_LIST,
         Join(commonOids, Hex("2201010D 0302010D 0602010D 1702010D 1202020D 010000FF"))},
    };
    for (const Row& row : rows) {
        // Each row starts from its own configuration. The table entry added to all of them,
        // 0x00010110, is already among the common OIDs and so appears once in the lists.
        UseConfig(RadioConfigText("oid 0x00010110 u32:0x0501\n" + row.adapterExtra));
        HANDLE link = OpenAdapter();
        // A row without an answer expects the driver to refuse the query. That differs from an
        // answer of zeros, such as the 36-byte empty SSID record while not associated.
        EXPECT_EQ(Query(link, row.oid), row.answer) << row.what;
        Close(link);
    }
}

Step SetU32(uint32_t oid, uint32_t value) {
    return {oid, EncodeU32(value)};
}
Step SetSsid(std::string_view ssid) {
    return {OID_802_11_SSID, Ssid(ssid)};
}
Step SetBssid(const MacAddress& bssid) {
    return {OID_802_11_BSSID, Mac(bssid)};
}

// A network with privacy is joined only while some encryption is set, and an open one only while
// it is disabled. The rows below therefore place this step before "Home" and after "Cafe".
const Step kWep = SetU32(OID_802_11_ENCRYPTION_STATUS, Ndis802_11Encryption1Enabled);
const Step kNoEncryption = SetU32(OID_802_11_ENCRYPTION_STATUS, Ndis802_11EncryptionDisabled);
// The OID takes no data; a set that carries a byte is refused, as a later test checks.
const Step kDisassociate = {OID_802_11_DISASSOCIATE, {}};

TEST_F(Radio, AssociationStateMachine) {
    // Bytes 0x00 to 0x1F form a name of full length that none of the configured networks has.
    Bytes unusedName;
    for (uint8_t i = 0; i < 32; ++i)
        unusedName.push_back(i);
    // The BSSID comes first because the SSID set is what makes the radio act. As no network
    // matches the name, that second set ends the association.
    const Step setupApiDisassociation[] = {SetBssid(kBroadcastBssid),
                                           {OID_802_11_SSID, Join(Hex("20000000"), unusedName)}};
    struct Row {
        const char* what;
        std::vector<Step> steps;
        std::vector<uint32_t> events;
        std::optional<MacAddress> associated;
    };
    // An SSID set makes the radio choose anew among the access points that match the SSID, the
    // BSSID if one was set, the mode and the privacy, and the strongest wins. Moving to another
    // access point reports a disconnect before the connect, whereas joining the current one again
    // reports just a second connect. For "Cafe", WEP, "Home" this gives connect, disconnect,
    // connect. The other sets only store their value, and disassociating while not associated
    // reports nothing.
    const Row rows[] = {
        {"an open network joins",
         {SetU32(OID_802_11_INFRASTRUCTURE_MODE, 1), SetSsid("Cafe")},
         {kConnect},
         kCafe},
        {"privacy needs encryption", {SetSsid("Home")}, {}, std::nullopt},
        {"the strongest access point of the SSID",
         {kWep, SetSsid("Home")},
         {kConnect},
         kHomeStrong},
        {"the access point of the BSSID set",
         {kWep, SetBssid(kHomeWeak), SetSsid("Home")},
         {kConnect},
         kHomeWeak},
        {"a BSSID of another network", {SetBssid(kHomeWeak), SetSsid("Cafe")}, {}, std::nullopt},
        {"a BSSID set alone", {kWep, SetBssid(kHomeWeak)}, {}, std::nullopt},
        {"an open network refuses encryption",
         {SetU32(OID_802_11_ENCRYPTION_STATUS, 4), SetSsid("Cafe")},
         {},
         std::nullopt},
        {"an unknown SSID while not associated", {SetSsid("Nowhere")}, {}, std::nullopt},
        {"the setup API's disassociation",
         {SetSsid("Cafe"), setupApiDisassociation[0], setupApiDisassociation[1]},
         {kConnect, kDisconnect},
         std::nullopt},
        {"another network",
         {SetSsid("Cafe"), kWep, SetSsid("Home")},
         {kConnect, kDisconnect, kConnect},
         kHomeStrong},
        {"another access point of the SSID",
         {kWep, SetSsid("Home"), SetBssid(kHomeWeak), SetSsid("Home")},
         {kConnect, kDisconnect, kConnect},
         kHomeWeak},
        {"the same access point again",
         {SetSsid("Cafe"), SetSsid("Cafe")},
         {kConnect, kConnect},
         kCafe},
        {"disassociate, twice",
         {SetSsid("Cafe"), kDisassociate, kDisassociate},
         {kConnect, kDisconnect},
         std::nullopt},
        {"an ad hoc network in infrastructure mode", {SetSsid("Party")}, {}, std::nullopt},
        {"an ad hoc network in IBSS mode",
         {SetU32(OID_802_11_INFRASTRUCTURE_MODE, 0), SetSsid("Party")},
         {kConnect},
         kParty},
        {"infrastructure in IBSS mode",
         {SetU32(OID_802_11_INFRASTRUCTURE_MODE, 0), SetSsid("Cafe")},
         {},
         std::nullopt},
        {"any kind in automatic mode",
         {SetU32(OID_802_11_INFRASTRUCTURE_MODE, 2), SetSsid("Party"), SetSsid("Cafe")},
         {kConnect, kDisconnect, kConnect},
         kCafe},
        {"settings alone do not end an association",
         {SetSsid("Cafe"), kWep, SetU32(OID_802_11_AUTHENTICATION_MODE, 7), SetBssid(kHomeStrong)},
         {kConnect},
         kCafe},
    };
    for (const Row& row : rows) {
        // A fresh configuration and handle for each row keep the settings and queued events of one
        // row out of the next.
        UseConfig(RadioConfigText());
        HANDLE link = OpenAdapter();
        // Each step must succeed, also in rows where no network is joined: a set reports that the
        // value was accepted, not that an association followed.
        for (const Step& step : row.steps)
            EXPECT_TRUE(Set(link, step.oid, step.data)) << row.what;
        EXPECT_EQ(Events(link), row.events) << row.what;
        EXPECT_EQ(Status().associatedBssid, row.associated) << row.what;
        // The media state is 0 when connected and 1 when disconnected, so it has to agree with the
        // associated BSSID just compared.
        EXPECT_EQ(Query(link, OID_GEN_MEDIA_CONNECT_STATUS), EncodeU32(row.associated ? 0 : 1))
            << row.what;
        Close(link);
    }
}

TEST_F(Radio, AssociationQueriesAnswerTheNetworkJoined) {
    UseConfig(RadioConfigText());
    HANDLE link = OpenAdapter();
    // Encryption has to be set before the SSID. "Home" has privacy, and the radio decides about
    // joining when the SSID arrives.
    ASSERT_TRUE(Set(link, OID_802_11_ENCRYPTION_STATUS, EncodeU32(Ndis802_11Encryption3Enabled)));
    ASSERT_TRUE(Set(link, OID_802_11_AUTHENTICATION_MODE, EncodeU32(Ndis802_11AuthModeWPA2PSK)));
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Home")));
    EXPECT_EQ(Query(link, OID_GEN_MEDIA_CONNECT_STATUS), Hex("00000000"));
    EXPECT_EQ(Query(link, OID_802_11_BSSID), Mac(kHomeStrong));
    // The query returns the signed RSSI as a 32-bit pattern, so -40 is compared as 0xFFFFFFD8.
    EXPECT_EQ(Query(link, OID_802_11_RSSI), EncodeU32(static_cast<uint32_t>(-40)));
    EXPECT_EQ(Query(link, OID_802_11_SSID), Ssid("Home"));
    EXPECT_EQ(Query(link, OID_802_11_ENCRYPTION_STATUS), Hex("06000000"));
    EXPECT_EQ(Query(link, OID_802_11_AUTHENTICATION_MODE), Hex("07000000"));
    // The test hook reads the radio's own state, independent of the OID answers compared above.
    test::RadioStatus status = Status();
    EXPECT_EQ(status.encryptionStatus, Ndis802_11Encryption3Enabled);
    EXPECT_EQ(status.authenticationMode, Ndis802_11AuthModeWPA2PSK);
    // Nothing here set this mode; infrastructure is the radio's initial value.
    EXPECT_EQ(status.infrastructureMode, Ndis802_11Infrastructure);
}

TEST_F(Radio, LosingTheAccessPointEndsTheAssociation) {
    UseConfig(RadioConfigText());
    HANDLE link = OpenAdapter();
    // Opened before the association, so that both events are queued for this handle as well,
    // although it sets nothing itself.
    HANDLE second = OpenAdapter();
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Cafe")));
    ASSERT_TRUE(test::LoseAccessPoint(kAdapter, kHomeWeak));  // another one: the association stays
    ASSERT_TRUE(test::LoseAccessPoint(kAdapter, kCafe));
    // False tells that nothing was removed, here because the access point is already gone and next
    // because no adapter has that name.
    EXPECT_FALSE(test::LoseAccessPoint(kAdapter, kCafe));
    EXPECT_FALSE(test::LoseAccessPoint(u"{unknown}", kHomeStrong));
    EXPECT_EQ(Events(link), (std::vector<uint32_t>{kConnect, kDisconnect}));
    EXPECT_EQ(Events(second), (std::vector<uint32_t>{kConnect, kDisconnect}))
        << "every handle of the adapter";
    EXPECT_EQ(Query(link, OID_GEN_MEDIA_CONNECT_STATUS), Hex("01000000"));
    // The set is accepted although "Cafe" is out of reach; only the state read next shows that
    // nothing was joined.
    EXPECT_TRUE(Set(link, OID_802_11_SSID, Ssid("Cafe")));
    EXPECT_EQ(Status().associatedBssid, std::nullopt) << "out of reach";
}

TEST_F(Radio, ANetworkWithAKeyJoinsOnlyWithThatKey) {
    UseConfig(RadioConfigText());
    AccessPointConfig vault;
    // This access point is added before the handle is opened, and the test joins it without
    // setting a scan OID.
    vault.bssid = {0x02, 0, 0, 0, 0x09, 0x01};
    vault.ssid = {'V', 'a', 'u', 'l', 't'};
    vault.privacy = true;
    vault.key = {'s', 'e', 'c', 'r', 'e', 't', '9', '9'};
    ASSERT_TRUE(test::PutAccessPoint(kAdapter, vault));
    HANDLE link = OpenAdapter();
    // The network has privacy, so without encryption the join would fail for that reason and the
    // key would not be tested.
    ASSERT_TRUE(Set(link, OID_802_11_ENCRYPTION_STATUS, EncodeU32(Ndis802_11Encryption3Enabled)));
    // The wrong key has eight bytes like the right one, so the refusal comes from its content and
    // not from its length.
    ASSERT_TRUE(Set(link, OID_VENDOR_NETWORK_KEY, Bytes{'w', 'r', 'o', 'n', 'g', 'k', 'e', 'y'}));
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Vault")));
    EXPECT_EQ(Status().associatedBssid, std::nullopt) << "a wrong key does not join";
    std::vector<Bytes> indications;
    // A join refused for its key is reported by a media-specific indication, with neither a
    // connect nor a disconnect, since no association began.
    EXPECT_EQ(Events(link, kAdapter, &indications),
              std::vector<uint32_t>{GavexAdptEvt_MediaSpecificIndication});
    // The second word, 0x10, counts from itself to the end: 4 for the word, 6 for the BSSID, 2 of
    // padding and 4 for the last word. The leading word is not included, so the indication has 20
    // bytes.
    EXPECT_EQ(indications, std::vector<Bytes>{Hex("00000000 10000000 020000000901 0000 06000000")});
    ASSERT_TRUE(Set(link, OID_VENDOR_NETWORK_KEY, vault.key));
    // The SSID has to be set again after the key is corrected. The single connect event below
    // shows that the key set did not join by itself.
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Vault")));
    EXPECT_EQ(Status().associatedBssid, vault.bssid);
    EXPECT_EQ(Events(link), std::vector<uint32_t>{kConnect});
    EXPECT_FALSE(Set(link, OID_VENDOR_NETWORK_KEY, Bytes(65, 'k')));
    EXPECT_EQ(Query(link, OID_VENDOR_NETWORK_KEY), std::nullopt) << "the key is never read back";
}

TEST_F(Radio, MalformedAndUnsupportedSetsAreRefused) {
    // The first adapter has the maker's driver and three capability pairs. The second, {F}, has no
    // driver identification and the default pairs, so it serves as the foreign driver.
    UseConfig(
        RadioConfigText("driver_id 0x17EC\ncapabilities open/disabled open/wep wpa2psk/aes\n") +
        "adapter {F}\nmac 00:11:22:33:44:66\n");
    HANDLE link = OpenAdapter();
    HANDLE foreign = OpenAdapter(u"{F}");
    struct Row {
        const char* what;
        HANDLE handle;
        uint32_t oid;
        Bytes data;
    };
    // The three pairs of the first adapter allow authentication modes 0 and 7 and encryption
    // statuses 1, 0 and 6, which is why a 4 is refused for both there. On {F} the values 8 and 2
    // are refused even with the wider default pairs. The wrong total claims 0x20 = 32 bytes in a
    // buffer of 16, and the short SSID record has 4 + 4 + 27 = 35 bytes instead of 36.
    const Row rows[] = {
        {"SSID record of 35 bytes", link, OID_802_11_SSID,
         Join(Hex("04000000 43616665"), Bytes(27, 0))},
        {"SsidLength 33", link, OID_802_11_SSID, Join(Hex("21000000"), Bytes(33, 'a'))},
        {"BSSID of 5 bytes", link, OID_802_11_BSSID, Hex("0200000001")},
        {"infrastructure mode 3", link, OID_802_11_INFRASTRUCTURE_MODE, EncodeU32(3)},
        {"infrastructure mode of 3 bytes", link, OID_802_11_INFRASTRUCTURE_MODE, Hex("010000")},
        {"authentication mode outside the capabilities", link, OID_802_11_AUTHENTICATION_MODE,
         EncodeU32(4)},
        {"authentication mode 8", foreign, OID_802_11_AUTHENTICATION_MODE, EncodeU32(8)},
        {"encryption status outside the capabilities", link, OID_802_11_ENCRYPTION_STATUS,
         EncodeU32(4)},
        {"encryption status key absent", foreign, OID_802_11_ENCRYPTION_STATUS, EncodeU32(2)},
        {"disassociate with data", link, OID_802_11_DISASSOCIATE, Hex("00")},
        {"scan with data", link, OID_802_11_BSSID_LIST_SCAN, Hex("00000000")},
        {"maker's scan on a foreign driver", foreign, OID_VENDOR_START_SCAN, {}},
        {"maker's scan with data", link, OID_VENDOR_START_SCAN, Hex("01")},
        {"announced elements on a foreign driver", foreign, OID_VENDOR_ANNOUNCED_IES,
         EncodeAnnouncedIes({})},
        {"announced elements cut short", link, OID_VENDOR_ANNOUNCED_IES,
         EncodeAnnouncedIes(Hex("DD05 0050F204"))},
        {"announced elements with a wrong total", link, OID_VENDOR_ANNOUNCED_IES,
         Hex("20000000 01000000 01000000 00000000")},
        {"a query-only OID", link, OID_802_11_BSSID_LIST, EncodeU32(0)},
        {"driver identification", link, OID_VENDOR_DRIVER_IDENTIFICATION, Bytes(32, 0)},
        {"an unknown OID", link, 0x0D010999, EncodeU32(0)},
    };
    for (const Row& row : rows) {
        // Set() would return just success or failure; the full result is needed to check that each
        // refusal gives the same error code.
        IoctlResult result =
            Ioctl(row.handle, IOCTL_GAVEX_SET_OID,
                  EncodeOidRequest({row.oid, static_cast<uint32_t>(row.data.size())}, row.data));
        EXPECT_FALSE(result.ok) << row.what;
        EXPECT_EQ(result.error, ERROR_NOT_SUPPORTED) << row.what;
    }
    // The refused sets must leave no trace: no scan is counted, no elements are stored and the
    // authentication mode is still open.
    EXPECT_EQ(Status().scans, 0u);
    EXPECT_EQ(Status().announcedIes, std::nullopt);
    EXPECT_EQ(Query(link, OID_802_11_AUTHENTICATION_MODE), Hex("00000000"));
    // Values from the configured pairs are still accepted on the same OIDs, so the refusals above
    // were due to the values.
    EXPECT_TRUE(Set(link, OID_802_11_AUTHENTICATION_MODE, EncodeU32(7)));
    EXPECT_TRUE(Set(link, OID_802_11_ENCRYPTION_STATUS, EncodeU32(0)));
}

TEST_F(Radio, WithoutTheCapabilityOidEveryModeIsAccepted) {
    UseConfig(RadioConfigText("capabilities none\n"));
    HANDLE link = OpenAdapter();
    EXPECT_EQ(Query(link, OID_802_11_CAPABILITY), std::nullopt);
    // With no capability record there are no pairs to check against. The sets run in turn and each
    // replaces the one before, so the last of each list, 7 and 1, is what remains at the end.
    for (uint32_t mode : {1, 3, 4, 6, 7})
        EXPECT_TRUE(Set(link, OID_802_11_AUTHENTICATION_MODE, EncodeU32(mode)));
    for (uint32_t status : {6, 0, 4, 1})
        EXPECT_TRUE(Set(link, OID_802_11_ENCRYPTION_STATUS, EncodeU32(status)));
    EXPECT_EQ(Status().authenticationMode, 7u);
    EXPECT_EQ(Status().encryptionStatus, 1u);
}

TEST_F(Radio, AnnouncedElementsAreKept) {
    UseConfig(RadioConfigText());
    HANDLE link = OpenAdapter();
    // Two elements, of 11 and 7 bytes. The radio keeps them without the 16-byte header that
    // EncodeAnnouncedIes() puts in front.
    const Bytes elements = Hex("DD09 0050F204 104A000110 DD05 0050F204 AA");
    ASSERT_TRUE(Set(link, OID_VENDOR_ANNOUNCED_IES, EncodeAnnouncedIes(elements)));
    EXPECT_EQ(Status().announcedIes, elements);
    ASSERT_TRUE(Set(link, OID_VENDOR_ANNOUNCED_IES, Hex("10000000 01000000 01000000 00000000")));
    // A header without elements stores an empty list. That is not the same as no value, which is
    // what the status holds before any announcement was accepted.
    EXPECT_EQ(Status().announcedIes, Bytes{});
    EXPECT_EQ(Query(link, OID_VENDOR_ANNOUNCED_IES), std::nullopt) << "set only";
}

TEST_F(Radio, AWiredAdapterHasNoRadio) {
    // The only answer of this adapter is its table entry, 0x00010114, the media connect status. It
    // gives 0, connected, where a radio that is not associated would give 1.
    UseConfig("adapter {W}\nmac 00:11:22:33:44:66\nwireless no\noid 0x00010114 u32:0\n");
    HANDLE link = OpenAdapter(u"{W}");
    EXPECT_EQ(Query(link, OID_GEN_MEDIA_CONNECT_STATUS), Hex("00000000"));
    EXPECT_EQ(Query(link, OID_802_11_BSSID_LIST), std::nullopt);
    EXPECT_EQ(Query(link, OID_GEN_SUPPORTED_LIST), std::nullopt);
    // The test hooks treat an adapter without a radio much as an unknown one: there is no status,
    // and no access point can be added.
    EXPECT_EQ(test::GetRadioStatus(u"{W}"), std::nullopt);
    EXPECT_FALSE(test::PutAccessPoint(u"{W}", AccessPointConfig{}));
}

// Clients on several handles associate and disassociate at once: the events reach every handle in
// the order of the state changes, so no disconnect follows another and the last one tells the state.
TEST_F(Radio, ConcurrentAssociationsReportEventsInStateOrder) {
    UseConfig(RadioConfigText());
    // The observer and the clients are all opened before the first thread starts, so every handle
    // gets the complete sequence of events.
    HANDLE observer = OpenAdapter();
    std::vector<HANDLE> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(OpenAdapter());
    std::vector<std::thread> threads;
    for (HANDLE client : clients) {
        // The handle is captured by value, because the loop variable is gone by the time the
        // thread may use it.
        threads.emplace_back([client] {
            for (int round = 0; round < 20; ++round) {
                EXPECT_TRUE(Set(client, OID_802_11_SSID, Ssid("Cafe")));
                // Another client may already have ended the association; the set must succeed all
                // the same, and it then adds no event.
                EXPECT_TRUE(Set(client, OID_802_11_DISASSOCIATE));
            }
        });
    }
    // Events() ends at a marker queued behind the events so far, so the threads have to be
    // finished before it is called or later events would be missed.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<uint32_t> events = Events(observer);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), kConnect);
    // Each thread's last step is a disassociation, so whichever "Cafe" set comes last is still
    // followed by one, and the sequence ends disconnected.
    EXPECT_EQ(events.back(), kDisconnect);
    for (size_t i = 1; i < events.size(); ++i) {
        // Two connects in a row are legitimate, since two clients may set "Cafe" one after the
        // other with no disassociation between them. A repeated disconnect would mean that an
        // event was reported without a change of state or out of order.
        EXPECT_FALSE(events[i] == kDisconnect && events[i - 1] == kDisconnect) << "at " << i;
    }
    EXPECT_EQ(Status().associatedBssid, std::nullopt);
    // Equality with the observer's list checks the order on each handle, not just the number of
    // events.
    for (HANDLE client : clients)
        EXPECT_EQ(Events(client), events);
}

}  // namespace
}  // namespace driver::testing
