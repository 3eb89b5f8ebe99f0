// The adapter object against the simulated driver's radio: scans and the scan list, the announced
// Simple Configuration elements, association, disassociation and the driver's capabilities.
#include "api_fixture.h"
#include "com/safearray.h"
#include "driver/ndis_wlan.h"
#include "krl_attr_codec.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"

namespace {

// Runs the adapter object against a simulated radio described as text, and checks both what the
// object returns and what reached the driver. RadioSection writes the description and StartRadio
// brings the adapter up on it; a test then calls adapter_ and compares the answer with the request
// log, the radio status or the recorder's traces and events. Results come back as attribute lists,
// which Attributes and Item take apart, while EntryFor builds such a list by hand as input for
// Associate. Tests that count requests clear the log after the start, so that only the call under
// test is counted.
const std::u16string kAdapterName = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// The maker's adapter with three networks in reach: "Home" with privacy, RSN and Simple
// Configuration elements, the open "Cafe" at 5 GHz and the ad hoc "Party".
std::string RadioSection(const std::string& extra = "driver_id 0x17EC\n") {
    // The name has to stay equal to kAdapterName, under which the tests ask for the radio status.
    // The extra lines land before the first access_point, so they describe the adapter and not a
    // network. A caller that passes its own extra text replaces the default and must repeat
    // driver_id to keep the maker's driver.
    return "adapter " + std::string("{6B29FC40-CA47-1067-B31D-00DD010662DA}") +
           "\ndescription Veltrix Wireless\nmac 00:11:22:33:44:55\n" + extra +
           "access_point 02:00:00:00:01:01\n"
           "  ssid Home\n  channel 1\n  rssi -40\n  privacy yes\n"
           "  ie hex:30140100000FAC040100000FAC040100000FAC020000\n"
           "  ie hex:DD0E0050F204104A0001101044000102\n"
           "access_point 02:00:00:00:02:01\n"
           "  ssid Cafe\n  channel 36\n  rssi -55\n"
           "access_point 02:00:00:00:03:01\n"
           "  ssid Party\n  mode ibss\n";
}

class KrlAdapterRadioTest : public ApiFixture {
protected:
    // Left to each test instead of a SetUp, because the section has to be complete before the
    // adapter is created from it.
    void StartRadio(const std::string& section = RadioSection()) { StartWithAdapter(section); }

    // Scans anew on each call, then walks the enumerator until GetNext returns something other
    // than S_OK. A failure is only recorded, not fatal, and leads to an empty or short vector, so
    // callers assert the size before they index into it.
    std::vector<ComPtr<IKrlAttrList>> ScanList(bool only_wps) {
        EXPECT_EQ(adapter_->RefreshApScanlist(), S_OK);
        ComPtr<IKrlAttrListEnum> scan_list;
        EXPECT_EQ(adapter_->GetApScanlist(only_wps ? VARIANT_TRUE : VARIANT_FALSE, scan_list.Put()),
                  S_OK);
        std::vector<ComPtr<IKrlAttrList>> entries;
        // The check of scan_list keeps the loop from using a null enumerator when GetApScanlist
        // has failed.
        for (ComPtr<IKrlAttrList> entry; scan_list && scan_list->GetNext(entry.Put()) == S_OK;) {
            entries.push_back(entry);
        }
        return entries;
    }
};

// Gives the attribute ids in the list's own order, so a comparison with a vector checks order and
// completeness at once. The values are fetched but dropped.
std::vector<KrlAttr> Attributes(IKrlAttrList* list) {
    LONG count = 0;
    list->GetCount(&count);
    std::vector<KrlAttr> attributes;
    for (LONG index = 0; index < count; ++index) {
        KrlAttr attr{};
        ComVariant value;
        list->GetIndex(index, &attr, value.Ptr());
        attributes.push_back(attr);
    }
    return attributes;
}

// The result of GetItem is dropped; callers notice a missing attribute by the type or value they
// compare.
ComVariant Item(IKrlAttrList* list, KrlAttr attr) {
    ComVariant value;
    list->GetItem(attr, value.Ptr());
    return value;
}

TEST_F(KrlAdapterRadioTest, ScanListHoldsTheInfrastructureNetworksAsEntries) {
    StartRadio();
    const std::vector<ComPtr<IKrlAttrList>> entries = ScanList(false);
    ASSERT_EQ(entries.size(), 2u);  // the ad hoc network is left out
    // Entries are expected in the order of the section, so Home is first and Cafe second.
    IKrlAttrList* home = entries[0].Get();
    EXPECT_EQ(
        Attributes(home),
        (std::vector<KrlAttr>{KrlAttr_SSID, KrlAttr_MACAddress, KrlAttr_AuthenticationTypeFlags,
                              KrlAttr_EncryptionTypeFlags, KrlAttr_PrivacyBitSet,
                              KrlAttr_ConnectionType, KrlAttr_Rssi, KrlAttr_SupportedRates,
                              KrlAttr_RFBand, KrlAttr_APChannel, KrlAttr_SimpleConfigIEs}));
    EXPECT_EQ(TextItem(home, KrlAttr_SSID), u"Home");
    EXPECT_EQ(BytesItem(home, KrlAttr_MACAddress), (KrlBytes{2, 0, 0, 0, 1, 1}));
    // The flags are bit masks: 0x20 is WPA2-PSK and 8 below is AES, while Cafe, being open, has 1
    // for both.
    EXPECT_EQ(NumberItem(home, KrlAttr_AuthenticationTypeFlags), 0x20u);
    EXPECT_EQ(NumberItem(home, KrlAttr_EncryptionTypeFlags), 8u);
    EXPECT_TRUE(TrueItem(home, KrlAttr_PrivacyBitSet));
    EXPECT_EQ(NumberItem(home, KrlAttr_ConnectionType), 1u);
    // NumberItem gives an unsigned number, so -40 arrives with the low 32 bits 0xFFFFFFD8; the
    // cast to LONG brings the sign back.
    EXPECT_EQ(static_cast<LONG>(NumberItem(home, KrlAttr_Rssi)), -40);
    // The variant types are checked apart from the values because a client reads the union member
    // that vt names.
    EXPECT_EQ(Item(home, KrlAttr_SupportedRates).Get().vt, VT_ARRAY | VT_UI2);
    EXPECT_EQ(Item(home, KrlAttr_RFBand).Get().vt, VT_I2);
    EXPECT_EQ(NumberItem(home, KrlAttr_RFBand), 1u);
    EXPECT_EQ(NumberItem(home, KrlAttr_APChannel), 1u);
    const ComVariant nested = Item(home, KrlAttr_SimpleConfigIEs);
    // This must be fatal: with another type, punkVal would read unrelated bits of the union as a
    // pointer.
    ASSERT_EQ(nested.Get().vt, VT_UNKNOWN);
    ComPtr<IKrlAttrList> ies;
    ASSERT_EQ(nested.Get().punkVal->QueryInterface(IidOf<IKrlAttrList>, ies.PutVoid()), S_OK);
    EXPECT_EQ(Attributes(ies.Get()),
              (std::vector<KrlAttr>{KrlAttr_Version, KrlAttr_SimpleConfigState}));
    EXPECT_TRUE(
        recorder_->HasTraceStartingWith(u"KRLAPI: Scan found AP with WPS ies bssid: Home\n"));

    IKrlAttrList* cafe = entries[1].Get();
    EXPECT_EQ(TextItem(cafe, KrlAttr_SSID), u"Cafe");
    EXPECT_EQ(NumberItem(cafe, KrlAttr_AuthenticationTypeFlags), 1u);
    EXPECT_EQ(NumberItem(cafe, KrlAttr_EncryptionTypeFlags), 1u);
    EXPECT_FALSE(TrueItem(cafe, KrlAttr_PrivacyBitSet));
    EXPECT_EQ(NumberItem(cafe, KrlAttr_RFBand), 2u);
    EXPECT_EQ(NumberItem(cafe, KrlAttr_APChannel), 36u);
    // One fewer than Home's eleven: without Simple Configuration elements the nested list is left
    // out entirely, not added empty.
    EXPECT_EQ(Attributes(cafe).size(), 10u);

    // The filter applies on top of the usual selection: of the two infrastructure networks only
    // Home announces Simple Configuration.
    const std::vector<ComPtr<IKrlAttrList>> wps = ScanList(true);
    ASSERT_EQ(wps.size(), 1u);
    EXPECT_EQ(TextItem(wps[0].Get(), KrlAttr_SSID), u"Home");
}

TEST_F(KrlAdapterRadioTest, ScanUsesTheMakersOidOnlyOnTheMakersDriver) {
    StartRadio();
    driver::test::ClearRequestLog();
    EXPECT_EQ(adapter_->RefreshApScanlist(), S_OK);
    EXPECT_EQ(OidSets(driver::OID_VENDOR_START_SCAN).size(), 1u);
    EXPECT_TRUE(OidSets(driver::OID_802_11_BSSID_LIST_SCAN).empty());
}

TEST_F(KrlAdapterRadioTest, ForeignDriverScansWithTheStandardOid) {
    // The empty text removes the driver_id line, and with it the only difference from the test
    // above.
    StartRadio(RadioSection(""));
    driver::test::ClearRequestLog();
    EXPECT_EQ(adapter_->RefreshApScanlist(), S_OK);
    EXPECT_TRUE(OidSets(driver::OID_VENDOR_START_SCAN).empty());
    EXPECT_EQ(OidSets(driver::OID_802_11_BSSID_LIST_SCAN).size(), 1u);
}

TEST_F(KrlAdapterRadioTest, AListLargerThanTheFirstBufferIsReadWhole) {
    std::string section = RadioSection();
    for (int index = 0; index < 60; ++index) {
        char ap[96];
        // The index is hexadecimal in the address and decimal in the name, so the last network is
        // 02:00:00:00:10:3b with the name Net59. Both stay unique for all 60.
        std::snprintf(ap, sizeof ap, "access_point 02:00:00:00:10:%02x\n  ssid Net%02d\n", index,
                      index);
        section += ap;
    }
    StartRadio(section);
    // 60 generated networks plus Home and Cafe make 62; Party is again left out.
    EXPECT_EQ(ScanList(false).size(), 62u);
}

TEST_F(KrlAdapterRadioTest, AnnouncedElementsAreSplitIntoVendorElements) {
    StartRadio();
    ComPtr<IKrlAttrList> list;
    ASSERT_EQ(CreateKrlAttrList(list.Put()), S_OK);
    const BYTE uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Each UUID takes 2 bytes of type, 2 of length and 16 of value, hence the 20 bytes per
    // attribute.
    for (int count = 0; count < 15; ++count)
        AddBytesItem(list.Get(), KrlAttr_UUID_E, uuid, 16);
    EXPECT_EQ(adapter_->SetScBroadcastIEs(list.Get()), S_OK);  // 15 x 20 = 300 bytes of TLVs
    std::optional<driver::Bytes> announced =
        driver::test::GetRadioStatus(kAdapterName)->announcedIes;
    ASSERT_TRUE(announced);
    // Each vendor element adds 6 bytes to its share of the data: id, length and a 4-byte vendor
    // prefix. Two elements for 300 bytes make 300 + 2 x 6 = 312.
    ASSERT_EQ(announced->size(), 312u);
    // The length byte counts the prefix too: 254 = 4 + 250, so the first element fills 256 bytes
    // and the second starts at offset 256 with 54 = 4 + 50. The cut goes by bytes, not by
    // attributes: 250 / 20 falls in the middle of the thirteenth UUID.
    EXPECT_EQ((*announced)[1], 254);
    EXPECT_EQ((*announced)[256 + 1], 54);

    // A null list withdraws the announcement. The driver then holds an empty set of elements,
    // which differs from having none recorded, so presence is asserted first.
    EXPECT_EQ(adapter_->SetScBroadcastIEs(nullptr), S_OK);
    announced = driver::test::GetRadioStatus(kAdapterName)->announcedIes;
    ASSERT_TRUE(announced);
    EXPECT_TRUE(announced->empty());
}

// An empty mac leaves the address attribute out altogether, which is how the refusal of incomplete
// entries is provoked.
ComPtr<IKrlAttrList> EntryFor(const std::u16string& ssid, const KrlBytes& mac, LONG auth, LONG enc,
                              bool privacy) {
    ComPtr<IKrlAttrList> entry;
    CreateKrlAttrList(entry.Put());
    AddTextItem(entry.Get(), KrlAttr_SSID, ssid);
    if (!mac.empty())
        AddBytesItem(entry.Get(), KrlAttr_MACAddress, mac.data(), mac.size());
    AddI4Item(entry.Get(), KrlAttr_AuthenticationTypeFlags, auth);
    AddI4Item(entry.Get(), KrlAttr_EncryptionTypeFlags, enc);
    AddBoolItem(entry.Get(), KrlAttr_PrivacyBitSet, privacy);
    return entry;
}

TEST_F(KrlAdapterRadioTest, AssociationForASetupRunIsOpenWithWepEnabledWhenTheApWantsPrivacy) {
    StartRadio();
    LONG cookie = 0;
    // The listener has to be in place before Associate, or the connect event could pass unseen.
    ASSERT_EQ(adapter_->AddListener(recorder_.Get(), &cookie), S_OK);
    ScanList(false);
    // The entry offers two choices in each mask: 0x22 is WPA2-PSK with WPA-PSK, 0x0C is AES with
    // TKIP. None of them is used here; only the privacy bit shows in the modes set below.
    const ComPtr<IKrlAttrList> home = EntryFor(u"Home", {2, 0, 0, 0, 1, 1}, 0x22, 0x0C, true);
    EXPECT_EQ(adapter_->Associate(home.Get()), S_OK);
    EXPECT_TRUE(recorder_->adapter_events.WaitForItem(
        [](KrlAdapterEvent event) { return event == KrlAdptEvt_MediaConnect; }));
    const driver::test::RadioStatus status = *driver::test::GetRadioStatus(kAdapterName);
    EXPECT_EQ(status.authenticationMode, driver::Ndis802_11AuthModeOpen);
    EXPECT_EQ(status.encryptionStatus, driver::Ndis802_11Encryption1Enabled);
    EXPECT_EQ(status.infrastructureMode, driver::Ndis802_11Infrastructure);

    VARIANT_BOOL associated = VARIANT_FALSE;
    EXPECT_EQ(adapter_->IsAssociated(&associated), S_OK);
    EXPECT_EQ(associated, VARIANT_TRUE);
    ComPtr<IKrlAttrList> info;
    EXPECT_EQ(adapter2_->GetConnectionInfo(info.Put()), S_OK);
    EXPECT_EQ(TextItem(info.Get(), KrlAttr_SSID), u"Home");
    EXPECT_EQ(BytesItem(info.Get(), KrlAttr_MACAddress), (KrlBytes{2, 0, 0, 0, 1, 1}));

    EXPECT_EQ(adapter_->Disassociate(), S_OK);
    EXPECT_TRUE(recorder_->adapter_events.WaitForItem(
        [](KrlAdapterEvent event) { return event == KrlAdptEvt_MediaDisconnect; }));
    EXPECT_EQ(adapter_->IsAssociated(&associated), S_OK);
    EXPECT_EQ(associated, VARIANT_FALSE);
    // The call fails but still hands out a list. The count starts at -1 so that a GetCount that
    // writes nothing is not taken for an empty list.
    EXPECT_EQ(adapter2_->GetConnectionInfo(info.Put()), KrlError_NotConnected);
    ASSERT_TRUE(info);
    LONG count = -1;
    info->GetCount(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(KrlAdapterRadioTest, LegacyAssociationTakesTheFirstMatchingRow) {
    StartRadio(
        RadioSection("driver_id 0x17EC\ncapabilities open/disabled wpa2psk/aes wpapsk/tkip\n"));
    // Has to precede Associate: the same entry without this feature gives open authentication with
    // WEP, as the test above shows.
    ASSERT_EQ(api_->SetFeatureValue(KrlFeatureType_LegacyAssociate, 1), S_OK);
    // Traced through the rows: open (0x01) is not in 0x22, so the first row is passed over;
    // wpa2psk (0x20) is in 0x22 and aes (8) in 0x0C, so the second is taken. The third would match
    // as well, which makes the order of the rows decide.
    const ComPtr<IKrlAttrList> home = EntryFor(u"Home", {2, 0, 0, 0, 1, 1}, 0x22, 0x0C, true);
    EXPECT_EQ(adapter_->Associate(home.Get()), S_OK);
    const driver::test::RadioStatus status = *driver::test::GetRadioStatus(kAdapterName);
    EXPECT_EQ(status.authenticationMode, driver::Ndis802_11AuthModeWPA2PSK);
    EXPECT_EQ(status.encryptionStatus, driver::Ndis802_11Encryption3Enabled);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(
        u"KRLAPI: Associating with Ndis auth mode: Ndis802_11AuthModeWPA2PSK, Encrypt Mode: "
        u"Ndis802_11Encryption3Enabled\n"));
}

TEST_F(KrlAdapterRadioTest, AssociationRefusesEntriesWithoutAddressAndCutsLongNames) {
    StartRadio();
    driver::test::ClearRequestLog();
    const ComPtr<IKrlAttrList> no_mac = EntryFor(u"Home", {}, 1, 1, false);
    EXPECT_EQ(adapter_->Associate(no_mac.Get()), KrlError_Failure);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(
        u"KRLAPI: ERROR: Missing attributes for CKrlAdapter::Associate\n"));
    // The entry is refused before the first setting goes out, so the radio keeps its state.
    EXPECT_TRUE(OidSets(driver::OID_802_11_INFRASTRUCTURE_MODE).empty());

    const std::u16string long_name(40, u'N');
    // No network in the section has this address, yet S_OK is expected: the result does not tell
    // that a connection came about.
    const ComPtr<IKrlAttrList> long_entry = EntryFor(long_name, {2, 0, 0, 0, 9, 9}, 1, 1, false);
    EXPECT_EQ(adapter_->Associate(long_entry.Get()), S_OK);
    const std::vector<driver::Bytes> ssids = OidSets(driver::OID_802_11_SSID);
    // The log was not cleared in between, so a count of one also shows that the refused entry sent
    // no name. 32 bytes is the longest SSID that 802.11 allows.
    ASSERT_EQ(ssids.size(), 1u);
    EXPECT_EQ(ssids[0], driver::EncodeSsid(driver::Bytes(32, 'N')));
}

TEST_F(KrlAdapterRadioTest, CapabilitiesComeFromTheCapabilityList) {
    StartRadio(RadioSection("driver_id 0x17EC\ncapabilities open/disabled wpa2psk/aes\n"));
    ComPtr<IKrlAttrList> caps;
    ASSERT_EQ(adapter_->GetCapabilities(caps.Put()), S_OK);
    EXPECT_EQ(Attributes(caps.Get()),
              (std::vector<KrlAttr>{KrlAttr_RFBand, KrlAttr_AuthenticationTypeFlags,
                                    KrlAttr_EncryptionTypeFlags}));
    EXPECT_EQ(Item(caps.Get(), KrlAttr_AuthenticationTypeFlags).Get().vt, VT_I2);
    // Open (0x01) and WPA2-PSK (0x20) from the two rows give 0x21.
    EXPECT_EQ(NumberItem(caps.Get(), KrlAttr_AuthenticationTypeFlags), 0x21u);
    // All four encryption bits, 1 + 2 + 4 + 8, although the rows name only disabled and AES: the
    // value is not simply the sum of the rows.
    EXPECT_EQ(NumberItem(caps.Get(), KrlAttr_EncryptionTypeFlags), 15u);
    EXPECT_NE(NumberItem(caps.Get(), KrlAttr_RFBand), 0u);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Adapter Capabilities:\n"));
}

TEST_F(KrlAdapterRadioTest, WithoutACapabilityListTheDriverIsProbedAndPutBack) {
    StartRadio(RadioSection("driver_id 0x17EC\ncapabilities none\n"));
    // Taken before GetCapabilities, whose probing changes the modes; the comparison at the end
    // needs the state from before.
    const driver::test::RadioStatus before = *driver::test::GetRadioStatus(kAdapterName);
    ComPtr<IKrlAttrList> caps;
    ASSERT_EQ(adapter_->GetCapabilities(caps.Put()), S_OK);
    // With no rows to read, the flags are gathered from what the driver accepts; 0x3F is all six
    // authentication bits.
    EXPECT_EQ(NumberItem(caps.Get(), KrlAttr_AuthenticationTypeFlags), 0x3Fu);
    EXPECT_EQ(NumberItem(caps.Get(), KrlAttr_EncryptionTypeFlags), 15u);  // AES accepted first
    const driver::test::RadioStatus after = *driver::test::GetRadioStatus(kAdapterName);
    EXPECT_EQ(after.authenticationMode, before.authenticationMode);
    EXPECT_EQ(after.encryptionStatus, before.encryptionStatus);
}

}  // namespace
