// Credential lists (their shape test and the credentials generated for an access point) and the
// registrar supplicant's own values, against the simulated driver.
#include <gtest/gtest.h>

#include "registrar_fixture.h"

namespace {

// ValidateCredentialList accepts a list whose items are out of order and leaves a trace beginning
// with this text. The tests compare only the beginning. If the traced wording changes without this
// constant, the checks that no warning came still pass but prove nothing.
constexpr char16_t kOutOfOrder[] =
    u"KRLAPI: The SetCredential KrlAttrList had credential values out of order";

ComPtr<IKrlAttrList> NewList() {
    ComPtr<IKrlAttrList> list;
    CreateKrlAttrList(list.Put());
    return list;
}

// The last two bytes matter: a generated SSID has to end in them, written as ABCD.
const KrlBytes kApMac = {0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD};

// An access point's M1 with its address and security flags.
ComPtr<IKrlAttrList> M1With(DWORD authentication, DWORD encryption) {
    // The address goes in because the generated credential takes its SSID ending and its MAC
    // address item from it. The flags are stored as 16-bit items, hence the casts; values such as
    // 0x3F fit unchanged.
    ComPtr<IKrlAttrList> m1 = NewList();
    AddBytesItem(m1.Get(), KrlAttr_MACAddress, kApMac.data(), kApMac.size());
    AddI2Item(m1.Get(), KrlAttr_AuthenticationTypeFlags, static_cast<SHORT>(authentication));
    AddI2Item(m1.Get(), KrlAttr_EncryptionTypeFlags, static_cast<SHORT>(encryption));
    return m1;
}

class KrlRegistrarTest : public RegistrarFixture {
protected:
    // CreateRegistrar hands adapter_ to the API, so the adapter has to be there before a test body
    // runs.
    void SetUp() override { StartWithAdapter(); }
};

TEST_F(KrlRegistrarTest, CredentialListShapes) {
    struct Case {
        const char* name;
        ComPtr<IKrlAttrList> list;
        bool valid;
        bool warned;
    };
    // CredentialListFor adds index, SSID, authentication, encryption, key and MAC address in that
    // order, the one that passes without a warning.
    ComPtr<IKrlAttrList> full = CredentialListFor(u"Net", u"key-key-key", kApMac);

    ComPtr<IKrlAttrList> swapped = NewList();  // SSID before the network index
    AddTextItem(swapped.Get(), KrlAttr_SSID, u"Net");
    AddI2Item(swapped.Get(), KrlAttr_NetworkIndex, 1);
    AddI2Item(swapped.Get(), KrlAttr_AuthenticationType, KrlAuthType_WPA2PSK);
    AddI2Item(swapped.Get(), KrlAttr_EncryptionType, KrlEncryptType_AES);
    AddTextItem(swapped.Get(), KrlAttr_NetworkKey, u"key-key-key");
    AddBytesItem(swapped.Get(), KrlAttr_MACAddress, kApMac.data(), kApMac.size());

    ComPtr<IKrlAttrList> ssid_at_root = NewList();
    AddTextItem(ssid_at_root.Get(), KrlAttr_SSID, u"Net");
    // A credential item has to hold a list. This one has the right attribute but a plain number as
    // its value.
    ComPtr<IKrlAttrList> number_credential = NewList();
    AddI4Item(number_credential.Get(), KrlAttr_Credential, 7);
    ComPtr<IKrlAttrList> null_credential = NewList();
    ComVariant null_unknown;
    // The variant type is right for a list but there is no object behind it, so a check of the
    // type alone would let this item through.
    null_unknown.Get().vt = VT_UNKNOWN;
    null_unknown.Get().punkVal = nullptr;
    null_credential->AddItem(KrlAttr_Credential, null_unknown.Get());

    // A null and an empty list are both valid: they stand for no credentials at all. Wrong order
    // only warns, while an item in the wrong place or of the wrong type makes the list invalid.
    const Case cases[] = {
        {"null list", nullptr, true, false},
        {"empty list", NewList(), true, false},
        {"full credential", full, true, false},
        {"items out of order", WrapCredential(swapped.Get()), true, true},
        {"SSID at the root", ssid_at_root, false, false},
        {"credential holding VT_I4", number_credential, false, false},
        {"null credential", null_credential, false, false},
    };
    for (const Case& item : cases) {
        // The recorder keeps its traces from row to row. Without this, the warning of the
        // out-of-order row would still be found in the three rows after it.
        recorder_->traces.Clear();
        EXPECT_EQ(ValidateCredentialList(item.list.Get()), item.valid) << item.name;
        EXPECT_EQ(recorder_->HasTraceStartingWith(kOutOfOrder), item.warned) << item.name;
    }
}

TEST(CredentialSecurity, FirstRowTheAccessPointAnnouncesOrNone) {
    struct Case {
        DWORD authentication, encryption;
        bool chosen;
        SHORT expected_authentication, expected_encryption;
    };
    // The rows pin down an order of preference. WPA2PSK wins over WPAPSK even when TKIP is the
    // only cipher on offer, and WPAPSK wins over Open. A pair needs both halves: WPAPSK with AES
    // gives exactly that pair, whereas WPA2 and Shared with AES give none.
    const Case cases[] = {
        {0x3F, 0x0F, true, KrlAuthType_WPA2PSK, KrlEncryptType_AES},
        {KrlAuthType_WPA2PSK | KrlAuthType_WPAPSK, KrlEncryptType_TKIP, true, KrlAuthType_WPA2PSK,
         KrlEncryptType_TKIP},
        {KrlAuthType_WPAPSK, KrlEncryptType_AES, true, KrlAuthType_WPAPSK, KrlEncryptType_AES},
        {KrlAuthType_WPAPSK | KrlAuthType_Open, KrlEncryptType_TKIP, true, KrlAuthType_WPAPSK,
         KrlEncryptType_TKIP},
        {KrlAuthType_Open, KrlEncryptType_None, true, KrlAuthType_Open, KrlEncryptType_None},
        // Nothing it announces makes a usable pair: no credential rather than a security it lacks.
        {KrlAuthType_Open, KrlEncryptType_WEP, false, 0, 0},
        {KrlAuthType_WPA2 | KrlAuthType_Shared, KrlEncryptType_AES, false, 0, 0},
        {0, 0, false, 0, 0},
    };
    for (const Case& item : cases) {
        KrlCredentialSecurity security{};
        ASSERT_EQ(ChooseCredentialSecurity(item.authentication, item.encryption, &security),
                  item.chosen)
            << item.authentication << "/" << item.encryption;
        // The zeros in the refused rows only fill the struct; what the function leaves in its
        // output after a refusal is not checked.
        if (!item.chosen)
            continue;
        EXPECT_EQ(security.authentication, item.expected_authentication);
        EXPECT_EQ(security.encryption, item.expected_encryption);
    }
}

TEST_F(KrlRegistrarTest, GeneratedCredentialNamesTheNetworkAfterTheAccessPoint) {
    ComPtr<IKrlAttrList> credentials = GenerateCredentialList(M1With(0x22, 0x0C).Get());
    // The generated list has to pass the same check that SetCredentials applies to a client's
    // list, and in the right item order too.
    ASSERT_TRUE(ValidateCredentialList(credentials.Get()));
    EXPECT_FALSE(recorder_->HasTraceStartingWith(kOutOfOrder));
    const char16_t* reason = nullptr;
    ComPtr<IKrlAttrList> credential = FirstCredential(credentials.Get(), &reason);
    ASSERT_TRUE(credential);
    EXPECT_EQ(NumberItem(credential.Get(), KrlAttr_NetworkIndex), 1u);
    const std::u16string ssid = TextItem(credential.Get(), KrlAttr_SSID);
    // Eight characters of "Network-", four decimal digits and four hex digits of the address make
    // 16, as in Network-0427ABCD. This has to end the test on a mismatch, because the loop below
    // indexes positions 8 to 11.
    ASSERT_EQ(ssid.size(), 16u) << std::string(ssid.begin(), ssid.end());
    EXPECT_TRUE(ssid.starts_with(u"Network-") && ssid.ends_with(u"ABCD"));
    for (size_t i = 8; i < 12; ++i)
        EXPECT_TRUE(ssid[i] >= u'0' && ssid[i] <= u'9');
    EXPECT_EQ(NumberItem(credential.Get(), KrlAttr_AuthenticationType),
              static_cast<DWORD>(KrlAuthType_WPA2PSK));
    EXPECT_EQ(NumberItem(credential.Get(), KrlAttr_EncryptionType),
              static_cast<DWORD>(KrlEncryptType_AES));
    const std::u16string key = TextItem(credential.Get(), KrlAttr_NetworkKey);
    // In WPA, 64 hex digits are the 256-bit key itself, while a passphrase has at most 63
    // characters. The length and the digit check therefore belong together.
    ASSERT_EQ(key.size(), 64u);
    for (char16_t digit : key)
        EXPECT_TRUE((digit >= u'0' && digit <= u'9') || (digit >= u'A' && digit <= u'F'));
    EXPECT_EQ(BytesItem(credential.Get(), KrlAttr_MACAddress), kApMac);

    // The same M1 must yield a new key on each of the two calls. The SSIDs are not compared, since
    // four digits can repeat.
    ComPtr<IKrlAttrList> other = GenerateCredentialList(M1With(0x22, 0x0C).Get());
    EXPECT_NE(CredentialText(other.Get()).second, key);
}

TEST_F(KrlRegistrarTest, GeneratedCredentialForAnOpenAccessPointHasNoKey) {
    ComPtr<IKrlAttrList> credentials =
        GenerateCredentialList(M1With(KrlAuthType_Open, KrlEncryptType_None).Get());
    // An open network still gets a credential, only with an empty key. Open with WEP gives no
    // list, matching the pair that ChooseCredentialSecurity refuses, and so does a missing M1.
    ASSERT_TRUE(credentials);
    EXPECT_TRUE(CredentialText(credentials.Get()).second.empty());
    EXPECT_FALSE(GenerateCredentialList(M1With(KrlAuthType_Open, KrlEncryptType_WEP).Get()));
    EXPECT_FALSE(GenerateCredentialList(nullptr));
}

TEST_F(KrlRegistrarTest, EmptyPinIsRefusedAndNotStored) {
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_GetApCredentials);
    ASSERT_TRUE(registrar);
    // COM treats a null BSTR and one of length zero as the same empty string, so both have to get
    // the same answer.
    ComBstr empty(u"");
    EXPECT_EQ(registrar->SetPin(empty.Get()), E_INVALIDARG);
    EXPECT_EQ(registrar->SetPin(nullptr), E_INVALIDARG);
    // The helper asserts S_OK, which shows that the two refusals do not keep a proper PIN from
    // being set afterwards.
    SetPin(registrar.Get(), u"12345670");
}

TEST_F(KrlRegistrarTest, MalformedCredentialsAreRefusedAndTheStoredOnesStay) {
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_SetApCredentials);
    ASSERT_TRUE(registrar);
    ComPtr<IKrlAttrList> good = CredentialListFor(u"Net", u"key-key-key", kApMac);
    ASSERT_EQ(registrar->SetCredentials(good.Get()), S_OK);
    ComPtr<IKrlAttrList> bad = NewList();
    AddTextItem(bad.Get(), KrlAttr_SSID, u"Other");
    EXPECT_EQ(registrar->SetCredentials(bad.Get()), E_INVALIDARG);
    ComPtr<IKrlAttrList> stored;
    ASSERT_EQ(registrar->GetProtocolCredentials(stored.Put()), S_OK);
    // Comparing pointers shows two things: the refused list did not replace the stored one, and
    // the supplicant hands back the very object it was given, not a copy.
    EXPECT_EQ(stored.Get(), good.Get());
    // Null is a valid argument that clears the stored list. Reading it back then succeeds with a
    // null result instead of failing.
    ASSERT_EQ(registrar->SetCredentials(nullptr), S_OK);
    ASSERT_EQ(registrar->GetProtocolCredentials(stored.Put()), S_OK);
    EXPECT_FALSE(stored);

    // The engine refuses the same list as soon as it is set, before any access point is chosen or
    // a run started.
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_ConfigureAp);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->SetCredentials(bad.Get()), E_INVALIDARG);
}

TEST_F(KrlRegistrarTest, RunWithoutAnAccessPointDoesNotStart) {
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_GetApCredentials);
    ASSERT_TRUE(registrar);
    // With the PIN in place, the access point is what the registrar still lacks when it is
    // started.
    SetPin(registrar.Get(), u"12345670");
    EXPECT_EQ(registrar->StartProtocol(), E_FAIL);
    ComPtr<IKrlAttrList> message;
    // Having no discovery message is not an error: the call succeeds and leaves the pointer null.
    EXPECT_EQ(registrar->GetDiscoveryMessage(message.Put()), S_OK);
    EXPECT_FALSE(message);
}

}  // namespace
