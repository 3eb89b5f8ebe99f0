// The client-library store against a scripted client library: the conversion tables, the new,
// duplicate and modified profile paths, the adapter the caller named (by MAC address), every
// error code with its trace, what the store releases, and the ZVS service's state.
#include <gtest/gtest.h>

#include <functional>

#include "fake_clientcore.h"
#include "registry_testing/temp_registry.h"
#include "services_testing/service_records.h"
#include "storebase_testing/simple_operations.h"
#include "storebase_testing/store_fakes.h"
#include "tqz_profile_exporter.h"

namespace {

using fake_clientcore::CurrentLog;
using fake_clientcore::CurrentScript;
using fake_clientcore::StoredData;

// "Profile - " followed by the credential's SSID. Because the name depends on the SSID alone, a
// second credential for "Home" meets the profile of the first.
const std::u16string kProfileName = u"Profile - Home";

class TqzProfileExporterTest : public ::testing::Test {
protected:
    // The table tests also call this by hand for each row, so it must rebuild everything: an empty
    // fake library with the default script, a new store, a new listener without lines, and a
    // complete WPA2-PSK credential.
    void SetUp() override {
        fake_clientcore::Reset();
        store_ = CWcTqzProfileExporter::Create();
        listener_ = CRecordingStoreListener::Create();
        store_->SetListener(listener_.Get());
        // At Verbose the listener also gets the progress lines, which several tests compare as a
        // whole list.
        store_->SetTraceLevel(KrlTraceLevel_Verbose);
        info_ = CFakeAdapterInfo::Create();
        credential_ = CFakeCredential::Create();
        credential_->SetText(KrlAttr_SSID, u"Home");
        // These are the values of the credential attributes, not those of the library's record:
        // authentication 32 is stored as 8 and encryption 8 as 2, as the conversion table below
        // shows.
        credential_->SetShort(KrlAttr_AuthenticationType, 32);
        credential_->SetShort(KrlAttr_EncryptionType, 8);
        credential_->SetText(KrlAttr_NetworkKey, u"secret-passphrase");
    }

    HRESULT Create() { return store_->CreateProfile2(info_.Get(), credential_.Get()); }
    // Keeps the error lines in their order, so a test can demand exactly one error whatever
    // progress was traced before it.
    std::vector<std::u16string> Errors() const {
        std::vector<std::u16string> errors;
        for (const std::u16string& line : listener_->lines) {
            if (line.starts_with(u"ERROR: "))
                errors.push_back(line);
        }
        return errors;
    }
    // Every root loaded was released, and every adapter handed out.
    void ExpectAllReleased() const {
        // Compares counts instead of fixed numbers, so it also holds when the load was refused and
        // nothing was handed out (0 and 0), or when a test ran the store twice.
        EXPECT_EQ(CurrentLog().root_releases, CurrentLog().roots_handed);
        EXPECT_EQ(CurrentLog().adapter_releases, CurrentLog().adapters_handed);
    }

    ComPtr<CWcTqzProfileExporter> store_;
    ComPtr<CRecordingStoreListener> listener_;
    ComPtr<CFakeAdapterInfo> info_;
    ComPtr<CFakeCredential> credential_;
};

TEST_F(TqzProfileExporterTest, ANewProfileIsStoredAndActivatedOnTheNamedAdapter) {
    ASSERT_EQ(Create(), S_OK);
    const WcProfileData* stored = StoredData(kProfileName);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ssids[0], u"Home");
    EXPECT_EQ(stored->key, u"secret-passphrase");
    // The default script lists the address ending in 66 first and the one ending in 55 second, so
    // a store that simply took the first adapter would give 0 here.
    EXPECT_EQ(CurrentLog().activated_adapter, 1);  // the adapter with the caller's MAC address
    EXPECT_EQ(CurrentLog().activated_profile, kProfileName);
    EXPECT_EQ(CurrentLog().source, u"Kestrelio");
    ExpectAllReleased();
    // The whole list is compared, so an extra line, a missing one or a different order fails.
    EXPECT_EQ(listener_->lines, (std::vector<std::u16string>{
                                    u"Default data set to profile\n",
                                    u"Profile name : Profile - Home\n", u"Profile data is valid\n",
                                    u"data set into profile\n", u"Completed successfully\n"}));
}

TEST_F(TqzProfileExporterTest, TheSameCredentialTwiceFindsTheDuplicateAndActivatesIt) {
    ASSERT_EQ(Create(), S_OK);
    // Cleared so that the 1 expected below can only come from the second run.
    CurrentLog().activated_adapter.reset();
    listener_->lines.clear();
    ASSERT_EQ(Create(), S_OK);
    EXPECT_TRUE(listener_->Saw(u"The duplicate profile found.\n"));
    // Still 1, as is the count of SetData: the second run neither creates nor writes a profile,
    // yet it activates the one it found.
    EXPECT_EQ(CurrentLog().profiles_created, 1);
    EXPECT_EQ(CurrentLog().set_data_calls, 1);
    EXPECT_EQ(CurrentLog().activated_adapter, 1);
    ExpectAllReleased();
}

TEST_F(TqzProfileExporterTest, ANewKeyForAKnownSsidModifiesTheExistingProfile) {
    ASSERT_EQ(Create(), S_OK);
    // The SSID, and with it the profile name, stays the same, so the store finds the old profile
    // with different data and writes to it instead of creating another.
    credential_->SetText(KrlAttr_NetworkKey, u"another-passphrase");
    listener_->lines.clear();
    ASSERT_EQ(Create(), S_OK);
    EXPECT_TRUE(listener_->Saw(u"Modified the existing profile.\n"));
    EXPECT_EQ(CurrentLog().profiles_created, 1);
    EXPECT_EQ(StoredData(kProfileName)->key, u"another-passphrase");
    EXPECT_EQ(CurrentLog().activated_profile, kProfileName);
}

TEST_F(TqzProfileExporterTest, ConversionTables) {
    // One credential value and the record field it must give. A value of nullopt means that the
    // attribute is left out of the credential, which is not the same as 0.
    struct Row {
        KrlAttr attr;
        std::optional<SHORT> value;
        std::function<uint32_t(const WcProfileData&)> field;
        uint32_t expected;
    };
    const auto authentication = [](const WcProfileData& data) {
        return data.authentication;
    };
    const auto encryption = [](const WcProfileData& data) {
        return data.encryption;
    };
    const auto security = [](const WcProfileData& data) {
        return data.securityType;
    };
    // The expected values are the library's numbers: authentication 4 gives 2, EAP type 25 gives
    // 11. A missing authentication or encryption acts like the value 1, but a missing EAP type
    // leaves securityType at the 3 from the fake's default data, while EAP type 0 sets it to 0.
    const Row rows[] = {
        {KrlAttr_AuthenticationType, std::nullopt, authentication, 1},
        {KrlAttr_AuthenticationType, 1, authentication, 1},
        {KrlAttr_AuthenticationType, 2, authentication, 5},
        {KrlAttr_AuthenticationType, 4, authentication, 2},
        {KrlAttr_AuthenticationType, 8, authentication, 4},
        {KrlAttr_AuthenticationType, 16, authentication, 7},
        {KrlAttr_AuthenticationType, 32, authentication, 8},
        {KrlAttr_EncryptionType, std::nullopt, encryption, 0},
        {KrlAttr_EncryptionType, 1, encryption, 0},
        {KrlAttr_EncryptionType, 2, encryption, 1},
        {KrlAttr_EncryptionType, 4, encryption, 4},
        {KrlAttr_EncryptionType, 8, encryption, 2},
        {KrlAttr_EAPType, std::nullopt, security, 3},  // the library's default stays
        {KrlAttr_EAPType, 0, security, 0},
        {KrlAttr_EAPType, 4, security, 6},
        {KrlAttr_EAPType, 6, security, 2},
        {KrlAttr_EAPType, 13, security, 4},
        {KrlAttr_EAPType, 17, security, 1},
        {KrlAttr_EAPType, 18, security, 10},
        {KrlAttr_EAPType, 21, security, 5},
        {KrlAttr_EAPType, 25, security, 11},
        {KrlAttr_EAPType, 26, security, 3},
        {KrlAttr_EAPType, 43, security, 8},
        {KrlAttr_EAPType, 255, security, 7},
    };
    for (const Row& row : rows) {
        // Without a fresh library each row would meet the previous row's profile under the same
        // name and run the duplicate or modify path instead of the creation path.
        SetUp();
        // Replaces the credential from SetUp, which already has an authentication, an encryption
        // and a key, so that a nullopt row really lacks its attribute. The rows therefore also run
        // without a network key.
        credential_ = CFakeCredential::Create();
        credential_->SetText(KrlAttr_SSID, u"Home");
        // Pre-shared key authentication would force securityType to 7 and hide the EAP rows.
        // Authentication rows skip this, so their nullopt case stays without the attribute.
        if (row.attr != KrlAttr_AuthenticationType)
            credential_->SetShort(KrlAttr_AuthenticationType, 1);  // no pre-shared key
        if (row.value)
            credential_->SetShort(row.attr, *row.value);
        // ASSERT, because the next statement dereferences the stored record. A missing value is
        // printed as -1.
        ASSERT_EQ(Create(), S_OK) << row.attr << " " << row.value.value_or(-1);
        EXPECT_EQ(row.field(*StoredData(kProfileName)), row.expected)
            << row.attr << " " << row.value.value_or(-1);
    }
}

TEST_F(TqzProfileExporterTest, AnEapTypeAsBytesIsIgnoredAndPreSharedKeysOverrideIt) {
    credential_->SetShort(KrlAttr_AuthenticationType, 1);
    // As a number, 25 would give securityType 11. Given as bytes it is passed over without an
    // error, and the default 3 stays.
    credential_->SetBytes(KrlAttr_EAPType, {25});
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(StoredData(kProfileName)->securityType, 3u);
    // Authentication 2 is a pre-shared key type, so the result is 7 although the EAP type is now a
    // proper number that alone would give 11. The library is not reset in between, so this run
    // modifies the profile stored above.
    credential_->SetShort(KrlAttr_AuthenticationType, 2);
    credential_->SetShort(KrlAttr_EAPType, 25);
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(StoredData(kProfileName)->securityType, 7u);
}

TEST_F(TqzProfileExporterTest, KeyFieldsByEncryption) {
    // The first four members go into the credential, and the rest are the fields expected in the
    // record. The key ends up either in psk or in one of the four wep_keys, and the other place
    // stays empty.
    struct KeyCase {
        SHORT authentication, encryption;
        std::u16string key;
        std::optional<SHORT> key_index;
        uint8_t hex_key;
        // For pre-shared keys key_bits is 8 per character of a passphrase and 4 per hex digit:
        // "twelve-chars" gives 12 * 8 = 96, and 64 digits give 64 * 4 = 256. It stays 0 in the WEP
        // rows.
        uint32_t key_bits, security, key_index_field;
        // In these cases the first flag is set when there is a key, the second when it is a
        // pre-shared one, and the third stays 0.
        std::array<uint8_t, 3> key_flags;
        std::u16string psk;
        std::array<std::u16string, 4> wep_keys;
    };
    // "abcde" has only hex digits, yet hex_key is 0: at five characters it is a text WEP key,
    // whereas 10 or 26 digits are a hex one. The key index counts from 1 in the credential and
    // from 0 in the record, so 3 fills wepKeys[2] with keyIndex 2. Index 7 is beyond the four
    // slots and falls back to slot 0, as a missing index does.
    const KeyCase cases[] = {
        {32,
         8,
         std::u16string(64, u'a'),
         std::nullopt,
         1,
         256,
         7,
         0,
         {1, 1, 0},
         std::u16string(64, u'a'),
         {}},
        {2, 4, u"twelve-chars", std::nullopt, 0, 96, 7, 0, {1, 1, 0}, u"twelve-chars", {}},
        {1, 2, u"0123456789", std::nullopt, 1, 0, 3, 0, {1, 0, 0}, u"", {u"0123456789"}},
        {4, 2, u"abcde", 3, 0, 0, 3, 2, {1, 0, 0}, u"", {u"", u"", u"abcde"}},
        {1,
         2,
         u"0123456789abcdef0123456789",
         7,
         1,
         0,
         3,
         0,
         {1, 0, 0},
         u"",
         {u"0123456789abcdef0123456789"}},
        {1, 1, u"", std::nullopt, 0, 0, 3, 0, {0, 0, 0}, u"", {}},
    };
    for (const KeyCase& key : cases) {
        // Each case needs an empty library, since all of them store under the same profile name.
        SetUp();
        credential_->SetShort(KrlAttr_AuthenticationType, key.authentication);
        credential_->SetShort(KrlAttr_EncryptionType, key.encryption);
        credential_->SetText(KrlAttr_NetworkKey, key.key);
        // Left out when the case has none, to test the default slot.
        if (key.key_index)
            credential_->SetShort(KrlAttr_NetworkKeyIndex, *key.key_index);
        ASSERT_EQ(Create(), S_OK);
        const WcProfileData& data = *StoredData(kProfileName);
        // Names the failing case as authentication/encryption and key length, such as "1/2 26",
        // which differs for every case.
        const std::string what = std::to_string(key.authentication) + "/" +
                                 std::to_string(key.encryption) + " " +
                                 std::to_string(key.key.size());
        EXPECT_EQ(data.hexKey, key.hex_key) << what;
        EXPECT_EQ(data.keyBits, key.key_bits) << what;
        EXPECT_EQ(data.securityType, key.security) << what;
        EXPECT_EQ(data.keyIndex, key.key_index_field) << what;
        EXPECT_EQ(data.keyFlags, key.key_flags) << what;
        EXPECT_EQ(data.key, key.psk) << what;
        // Compares all four slots, so a key written to a second slot as well would fail.
        EXPECT_EQ(data.wepKeys, key.wep_keys) << what;
    }
}

TEST_F(TqzProfileExporterTest, EveryErrorCodeWithItsTraceAndNothingLeftHeld) {
    // One way to fail: arrange spoils the script or the credential, then the result, the single
    // error line and whether a profile remains are checked.
    struct ErrorCase {
        const char* what;
        std::function<void()> arrange;
        HRESULT result;
        std::u16string error;
        bool stored;
    };
    // The cases follow the store's path: load, profile manager, conversion, validation, creation,
    // writing, activation. From the missing adapter manager on, stored is true: a failed
    // activation does not take back the profile already written. The [&] lambdas capture this, so
    // they change the credential that SetUp has just made, not the one present when the table was
    // built.
    const ErrorCase cases[] = {
        {"the library cannot be loaded", [] { CurrentScript().loads = false; },
         static_cast<HRESULT>(0x80040A0B), u"ERROR: Unable to load CLIENTCORE\n", false},
        {"no profile manager", [] { CurrentScript().profile_manager = false; },
         static_cast<HRESULT>(0x80040A0B), u"ERROR: Unable to get Profile Manager\n", false},
        {"no SSID", [&] { credential_->SetText(KrlAttr_SSID, u""); },
         static_cast<HRESULT>(0x80040A01), u"ERROR: SetProfileData failed.\n", false},
        {"authentication 3", [&] { credential_->SetShort(KrlAttr_AuthenticationType, 3); },
         static_cast<HRESULT>(0x80040A01), u"ERROR: SetProfileData failed.\n", false},
        {"encryption 16", [&] { credential_->SetShort(KrlAttr_EncryptionType, 16); },
         static_cast<HRESULT>(0x80040A01), u"ERROR: SetProfileData failed.\n", false},
        {"EAP type 5", [&] { credential_->SetShort(KrlAttr_EAPType, 5); },
         static_cast<HRESULT>(0x80040A01), u"ERROR: SetProfileData failed.\n", false},
        {"validation refused", [] { CurrentScript().validate = WC_STATUS_INVALID_PROFILE; },
         static_cast<HRESULT>(0x80040A00), u"ERROR: Validation of profile data failed.\n", false},
        {"profile creation fails", [] { CurrentScript().create = WC_STATUS_FAILURE; },
         static_cast<HRESULT>(0x80040A04), u"ERROR: Unable to create profile.\n", false},
        {"profile creation gives none", [] { CurrentScript().create_gives_null = true; },
         static_cast<HRESULT>(0x80040A04), u"ERROR: Unable to create profile.\n", false},
        {"the data cannot be set", [] { CurrentScript().set_data = STORAGE_ERROR_WRITE; },
         static_cast<HRESULT>(0x80040A04), u"ERROR: Unable to set data into profile.\n", false},
        {"no adapter manager", [] { CurrentScript().adapter_manager = false; },
         static_cast<HRESULT>(0x80040A09), u"ERROR: Unable to activate profile.\n", true},
        {"no adapter with the caller's MAC",
         [] {
             // One adapter exists but has another address, so this shows that the store does not
             // fall back to it.
             CurrentScript().adapters = {{0x02, 0, 0, 0, 0, 1}};
         },
         static_cast<HRESULT>(0x80040A09), u"ERROR: Unable to get adapter.\n", true},
        {"the library knows no adapter", [] { CurrentScript().adapters.clear(); },
         static_cast<HRESULT>(0x80040A09), u"ERROR: Unable to get adapter.\n", true},
        {"no adapter configuration", [] { CurrentScript().adapter_config = false; },
         static_cast<HRESULT>(0x80040A09), u"ERROR: Unable to get adapter config.\n", true},
        {"activation refused", [] { CurrentScript().activate = WC_STATUS_FAILURE; },
         static_cast<HRESULT>(0x80040A09), u"ERROR: Unable to activate profile.\n", true},
    };
    for (const ErrorCase& error : cases) {
        SetUp();
        // Must come after SetUp, which resets the script and replaces the credential.
        error.arrange();
        EXPECT_EQ(Create(), error.result) << error.what;
        // Exactly one error: the step that fails reports it, and no later step adds a second.
        EXPECT_EQ(Errors(), std::vector<std::u16string>{error.error}) << error.what;
        // A profile that was created but could not be written has no name in the fake, so the
        // lookup gives null, and the && keeps the key from being read through it.
        EXPECT_EQ(StoredData(kProfileName) != nullptr && !StoredData(kProfileName)->key.empty(),
                  error.stored)
            << error.what;
        EXPECT_FALSE(listener_->Saw(u"Completed successfully\n")) << error.what;
        // Holds on every failing path, including those where an adapter had been handed out before
        // the failure.
        ExpectAllReleased();
    }
}

TEST_F(TqzProfileExporterTest, AModifiedProfileThatCannotBeWrittenFails) {
    ASSERT_EQ(Create(), S_OK);
    credential_->SetText(KrlAttr_NetworkKey, u"another-passphrase");
    // Set only after the first run has stored its profile, so the failure hits the rewrite of an
    // existing profile. The old key must survive.
    CurrentScript().set_data = STORAGE_ERROR_WRITE;
    EXPECT_EQ(Create(), static_cast<HRESULT>(0x80040A04));
    EXPECT_EQ(StoredData(kProfileName)->key, u"secret-passphrase");
}

TEST_F(TqzProfileExporterTest, NullArgumentsAreRefusedBeforeTheLibraryIsLoaded) {
    ComPtr<CFakeAdapter> adapter = CFakeAdapter::Create(ComPtr<IKrlAdapterInfo>(info_.Get()));
    // Not null, but refused in the same way: CreateProfile2 accepts an IKrlAdapterInfo, while the
    // steps behind it take an IKrlAdapterInfo2.
    ComPtr<CFakePlainAdapterInfo> plain = CFakePlainAdapterInfo::Create();
    EXPECT_EQ(store_->CreateProfile(nullptr, credential_.Get()), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile(adapter.Get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile2(nullptr, credential_.Get()), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile2(info_.Get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile2(plain.Get(), credential_.Get()), E_INVALIDARG);
    // The counters show that the refusal comes before any work: no load, no question to the
    // adapter or the credential, and no trace line.
    EXPECT_EQ(CurrentLog().loads, 0);
    EXPECT_EQ(adapter->GetAdapterInfoCalls(), 0);
    EXPECT_EQ(credential_->GetItemCalls(), 0);
    EXPECT_TRUE(listener_->lines.empty());
    // The same adapter and credential succeed once neither is null, which shows that the refusals
    // above were due to the arguments, and that the adapter's counter does count.
    EXPECT_EQ(store_->CreateProfile(adapter.Get(), credential_.Get()), S_OK);
    EXPECT_EQ(adapter->GetAdapterInfoCalls(), 1);
}

TEST_F(TqzProfileExporterTest, ControllingFollowsTheZvsService) {
    // A state of nullopt stands for a service that is not installed, which must give an answer of
    // 0 and S_OK rather than an error.
    struct ServiceCase {
        std::optional<DWORD> state;
        BOOL answer;
        const char16_t* line;
    };
    // The positive answer is -1, the value of VARIANT_TRUE, not 1, so callers must not compare it
    // with TRUE. A paused service counts as not running.
    const ServiceCase cases[] = {
        {SERVICE_RUNNING, -1, u"ZVS Service is running.\n"},
        {SERVICE_STOPPED, 0, u"ZVS Service is not running.\n"},
        {SERVICE_PAUSED, 0, u"ZVS Service is not running.\n"},
        {std::nullopt, 0, u"ZVS Service is not running.\n"},
    };
    ComPtr<CFakeAdapter> adapter = CFakeAdapter::Create(ComPtr<IKrlAdapterInfo>(info_.Get()));
    for (const ServiceCase& service : cases) {
        if (service.state)
            services_testing::InstallService(u"ZVS", *service.state);
        else
            services_testing::RemoveService(u"ZVS");
        listener_->lines.clear();
        // Neither of the two possible answers, so a call that did not write the result would be
        // noticed.
        BOOL answer = 0x12345678;
        ASSERT_EQ(store_->IsControllingAdapter(adapter.Get(), &answer), S_OK);
        EXPECT_EQ(answer, service.answer);
        // The first line names IsControllingAdapter2 although IsControllingAdapter was called: the
        // older method passes the adapter's info on to the newer one.
        EXPECT_EQ(listener_->lines,
                  (std::vector<std::u16string>{u"CWcTqzProfileExporter::IsControllingAdapter2.\n",
                                               service.line}));
    }
    listener_->lines.clear();
    ComPtr<CFakePlainAdapterInfo> plain = CFakePlainAdapterInfo::Create();
    BOOL answer = 5;
    EXPECT_EQ(store_->IsControllingAdapter2(plain.Get(), &answer), E_INVALIDARG);
    // A refused call leaves the caller's variable alone.
    EXPECT_EQ(answer, 5);
    // The entry line is traced before the argument is checked, and no line about the service
    // follows.
    EXPECT_EQ(listener_->lines,
              std::vector<std::u16string>{u"CWcTqzProfileExporter::IsControllingAdapter2.\n"});
}

TEST_F(TqzProfileExporterTest, TheObjectHoldsItsListenerAndLevelFiltersLines) {
    // Includes the store's own reference, so clearing the listener must lower the count by exactly
    // one.
    const ULONG held = listener_->References();
    store_->SetListener(nullptr);
    EXPECT_EQ(listener_->References(), held - 1);
    store_->SetListener(listener_.Get());
    store_->SetTraceLevel(KrlTraceLevel_ErrorOnly);
    // Makes the run end in an error, so that there is a line which passes the ErrorOnly level. The
    // result of Create does not matter here.
    CurrentScript().loads = false;
    Create();
    EXPECT_EQ(listener_->lines, std::vector<std::u16string>{u"ERROR: Unable to load CLIENTCORE\n"});
    // The last reference to the store, so the object is destroyed and must give its listener back:
    // again one less than held.
    store_.Reset();
    EXPECT_EQ(listener_->References(), held - 1);
}

TEST_F(TqzProfileExporterTest, TheSimpleOperations) {
    ExpectTheSimpleOperations(store_.Get(), u"TQZ");
    // The test program has no version record.
    LONG parts[4] = {};
    EXPECT_EQ(store_->GetBuildVersion(&parts[0], &parts[1], &parts[2], &parts[3]), E_FAIL);
    // The helper that reads the version and the method that calls it each trace an error. As the
    // whole list is compared, the simple operations above must have left no lines with this
    // listener.
    EXPECT_EQ(listener_->lines,
              (std::vector<std::u16string>{u"CWcTqzProfileExporter::GetModuleBuildVersion.\n",
                                           u"ERROR: CWcTqzProfileExporter::GetModuleBuildVersion "
                                           u"failed.\n",
                                           u"ERROR: Failed to get build info.\n"}));
}

}  // namespace
