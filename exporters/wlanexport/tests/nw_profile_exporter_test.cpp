// The store's operations against the native wireless service: argument checks before any call,
// the adapter search with its retries on a driven clock, every error path's result and trace,
// the stored profile and the scan, the BOOL answers, and the module's trace listener.
#include <gtest/gtest.h>

#include <numeric>

#include "driver/test_hooks.h"
#include "nw_profile_exporter.h"
#include "nw_trace.h"
#include "storebase_testing/simple_operations.h"
#include "storebase_testing/store_fakes.h"
#include "win32/errors.h"
#include "win32/text.h"
#include "wlan/test_hooks.h"
#include "wlan_testing/wlan_environment.h"

namespace {

using wlan::test::Function;

constexpr GUID kInterface = MakeGuid("6B29FC40-CA47-1067-B31D-00DD010662DA");
// The driver hooks take the adapter by this text and the service calls take kInterface; both must
// name the GUID written in the driver configuration below.
constexpr char16_t kAdapterName[] = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

class NwProfileExporterTest : public ::testing::Test {
protected:
    // Builds a new listener, adapter information, credential and store.
    // ErrorPathsGiveTheirResultsAndTraces also calls it once per case, so it must work on a
    // fixture that was already set up; pauses_ is not emptied here.
    void SetUp() override {
        WlanEnvironment::WriteDriverConfig(
            "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
            "description Wireless LAN Card\nmac 00:11:22:33:44:55\n");
        wlan::test::Reset();
        // Removes profiles left by an earlier test or case, so that Stored reports only what the
        // current one wrote.
        std::filesystem::remove_all(WlanEnvironment::StoreRoot());
        listener_ = CRecordingStoreListener::Create();
        info_ = CFakeAdapterInfo::Create();
        credential_ = CFakeCredential::Create();
        credential_->SetText(KrlAttr_SSID, u"Home");
        // 32 and 8 are the WPA2PSK and AES rows of the profile tables, a combination that needs no
        // key index or enterprise section.
        credential_->SetShort(KrlAttr_AuthenticationType, 32);
        credential_->SetShort(KrlAttr_EncryptionType, 8);
        credential_->SetText(KrlAttr_NetworkKey, u"secret-passphrase");
        // Takes the place of sleeping: it records the requested wait and moves the service's test
        // clock by the same amount, so a five-second search takes no real time and a hidden
        // interface can still appear.
        auto pause = [this](DWORD milliseconds) {
            pauses_.push_back(milliseconds);
            wlan::test::AdvanceClock(std::chrono::milliseconds(milliseconds));
        };
        ASSERT_EQ(CKrlNwProfileExporter::Make(store_, pause), S_OK);
        store_->SetListener(listener_.Get());
        store_->SetTraceLevel(KrlTraceLevel_Verbose);
    }
    void TearDown() override {
        // The listener is shared by the whole module, so it is withdrawn before the next test;
        // store_ may be null when Make failed in SetUp.
        if (store_)
            store_->SetListener(nullptr);
    }

    unsigned Lookups() const { return wlan::test::CallCount(Function::EnumInterfaces); }
    DWORD PausedMs() const { return std::accumulate(pauses_.begin(), pauses_.end(), DWORD{0}); }
    bool Traced(const std::u16string& line) const { return listener_->Saw(line); }
    std::string Lines() const {
        std::string all;
        for (const std::u16string& line : listener_->lines)
            all += Utf16ToUtf8(line);
        return all;
    }
    // The stored document of the profile `name`, empty when there is none.
    std::u16string Stored(const std::u16string& name) {
        // Opens its own client handle instead of using the store's, so the check sees what the
        // service holds. It does not add to the enumeration count that Lookups reads.
        HANDLE client = nullptr;
        DWORD negotiated = 0;
        EXPECT_EQ(WlanOpenHandle(2, nullptr, &negotiated, &client), ERROR_SUCCESS);
        LPWSTR text = nullptr;
        std::u16string document;
        if (WlanGetProfile(client, &kInterface, name.c_str(), nullptr, &text, nullptr, nullptr) ==
            ERROR_SUCCESS)
            document = text;
        WlanFreeMemory(text);
        WlanCloseHandle(client, nullptr);
        return document;
    }

    ComPtr<CKrlNwProfileExporter> store_;
    ComPtr<CRecordingStoreListener> listener_;
    ComPtr<CFakeAdapterInfo> info_;
    ComPtr<CFakeCredential> credential_;
    std::vector<DWORD> pauses_;
};

TEST_F(NwProfileExporterTest, StoresTheProfileThenScans) {
    // Read before the call because the check is on the difference; the count need not start at
    // zero.
    const uint32_t scans = driver::test::GetRadioStatus(kAdapterName)->scans;
    ASSERT_EQ(store_->CreateProfile2(info_.Get(), credential_.Get()), S_OK) << Lines();
    const std::u16string stored = Stored(u"Home");
    EXPECT_NE(stored.find(u"<keyMaterial>secret-passphrase</keyMaterial>"), std::u16string::npos);
    EXPECT_NE(stored.find(u"<authentication>WPA2PSK</authentication>"), std::u16string::npos);
    EXPECT_EQ(driver::test::GetRadioStatus(kAdapterName)->scans, scans + 1);
    EXPECT_EQ(Lookups(), 1u);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_TRUE(
        Traced(u"NWF_PE: WARNING: Checking if NWIFI supports interface GUID: "
               u"{6B29FC40-CA47-1067-B31D-00DD010662DA}\n"));
    EXPECT_TRUE(Traced(u"NWF_PE: WARNING: NWIFI supports interface GUID\n"));
    EXPECT_TRUE(Traced(u"NWF_PE: Successfully created WLAN profile\n"));
    EXPECT_TRUE(Traced(u"NWF_PE: Start scan\n"));
}

TEST_F(NwProfileExporterTest, TheDebugTraceHoldsTheMaskedDocumentAndNoLineHoldsTheKey) {
    ASSERT_EQ(store_->CreateProfile2(info_.Get(), credential_.Get()), S_OK);
    // Without this flag the test would pass when no document was traced at all.
    bool document_seen = false;
    for (const std::u16string& line : listener_->lines) {
        EXPECT_EQ(line.find(u"secret-passphrase"), std::u16string::npos);
        if (line.starts_with(u"NWF_PE: WLAN profile created:\n<?xml version=\"1.0\"?>\n")) {
            document_seen = true;
            // Three tabs: keyMaterial sits inside WLANProfile, MSM, security and sharedKey, and
            // the indent is one less than that depth of four.
            EXPECT_NE(line.find(u"\t\t\t<keyMaterial>[DELETED]</keyMaterial>\n"),
                      std::u16string::npos);
            EXPECT_TRUE(line.ends_with(u"</WLANProfile>\n"));
        }
    }
    EXPECT_TRUE(document_seen) << Lines();
}

TEST_F(NwProfileExporterTest, AnInterfaceThatAppearsAfterTwoSecondsIsFoundOnTheFifthLookup) {
    // Lookups fall at 0, 500, 1000, 1500 and 2000 ms on the driven clock, so the fifth is the
    // first that can see the interface, after four waits.
    wlan::test::HideInterface(kInterface, std::chrono::milliseconds(2000));
    ASSERT_EQ(store_->CreateProfile2(info_.Get(), credential_.Get()), S_OK) << Lines();
    EXPECT_EQ(Lookups(), 5u);
    EXPECT_EQ(pauses_, (std::vector<DWORD>{500, 500, 500, 500}));
    EXPECT_FALSE(Stored(u"Home").empty());
}

TEST_F(NwProfileExporterTest, AMissingInterfaceFailsAfterElevenLookupsAndFiveSeconds) {
    info_->guid_string = u"{00000000-0000-0000-0000-0000000000AA}";
    EXPECT_EQ(store_->CreateProfile2(info_.Get(), credential_.Get()), E_FAIL);
    // The first lookup comes without a wait and each of the ten others after 500 ms: 10 x 500 =
    // 5000 ms. The warning is traced once per wait, and the final error takes the place of an
    // eleventh.
    EXPECT_EQ(Lookups(), 11u);
    EXPECT_EQ(pauses_.size(), 10u);
    EXPECT_EQ(PausedMs(), 5000u);
    EXPECT_EQ(std::count(listener_->lines.begin(), listener_->lines.end(),
                         u"NWF_PE: WARNING: Searching for wlan adapter GUID\n"),
              10);
    EXPECT_EQ(listener_->lines.back(), u"NWF_PE: ERROR: Unable to find wlan adapter GUID\n");
    EXPECT_EQ(wlan::test::CallCount(Function::SetProfile), 0u);
}

TEST_F(NwProfileExporterTest, FailedLookupsAreRetriedLikeAMissingInterface) {
    // Only the first enumeration fails; the second succeeds after one 500 ms wait, so a service
    // error is not final.
    wlan::test::FailNext(Function::EnumInterfaces, ERROR_NOT_READY);
    ASSERT_EQ(store_->CreateProfile2(info_.Get(), credential_.Get()), S_OK);
    EXPECT_EQ(Lookups(), 2u);
    EXPECT_EQ(pauses_, std::vector<DWORD>{500});
}

// Each failure after the search: its result, its level-1 lines, and whether the service stored.
TEST_F(NwProfileExporterTest, ErrorPathsGiveTheirResultsAndTraces) {
    struct ErrorCase {
        const char* what;
        // Runs after SetUp and reads credential_ through the fixture, so it changes the credential
        // made for its own case.
        std::function<void()> arrange;
        HRESULT result;
        std::vector<std::u16string> errors;
        // A refusal by the service gives false here and true below, which tells it from a document
        // that could not be built.
        bool stored;
        bool handed_to_service;
    };
    // Document failures give two error lines, the cause and then the general one, and do not reach
    // the service. A failed scan still gives S_OK, because the profile is stored by then.
    const ErrorCase cases[] = {
        {"authentication outside the table",
         [&] { credential_->SetShort(KrlAttr_AuthenticationType, 3); },
         E_FAIL,
         {u"NWF_PE: ERROR: No Encrypt/Auth type in credential\n",
          u"NWF_PE: ERROR: Error creating WLAN profile\n"},
         false,
         false},
        {"an enterprise credential",
         [&] { credential_->SetShort(KrlAttr_AuthenticationType, 16); },
         HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED),
         {u"NWF_PE: ERROR: WPA and WPA2 enterprise credentials need an 802.1X section, not "
          u"written here\n",
          u"NWF_PE: ERROR: Error creating WLAN profile\n"},
         false,
         false},
        {"a key XML cannot carry",
         [&] { credential_->SetText(KrlAttr_NetworkKey, u"secret\x02passphrase"); },
         HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
         {u"NWF_PE: ERROR: The SSID or network key holds a character the profile cannot carry\n",
          u"NWF_PE: ERROR: Error creating WLAN profile\n"},
         false,
         false},
        {"the service refuses the profile",
         [&] {
             wlan::test::FailNext(Function::SetProfile, ERROR_BAD_PROFILE,
                                  WLAN_REASON_CODE_SECURITY_MISSING);
         },
         E_FAIL,
         {u"NWF_PE: ERROR: WlanSetProfile failed, error: 1206, reason code: 524300, rc str: The "
          u"profile's authentication, encryption or shared key settings are incomplete.\n"},
         false,
         true},
        {"the service refuses an empty SSID",
         [&] { credential_->SetText(KrlAttr_SSID, u""); },
         E_FAIL,
         {u"NWF_PE: ERROR: WlanSetProfile failed, error: 1206, reason code: 524291, rc str: The "
          u"profile name is missing or longer than the service allows.\n"},
         false,
         true},
        {"the scan fails",
         [&] { wlan::test::FailNext(Function::Scan, ERROR_GEN_FAILURE); },
         S_OK,
         {u"NWF_PE: ERROR: WlanScan failed, error: 31\n"},
         true,
         true},
    };
    for (const ErrorCase& error : cases) {
        // Gives each case its own counters, store and recorded lines; without it, errors and
        // SetProfile calls would add up across cases.
        SetUp();
        error.arrange();
        EXPECT_EQ(store_->CreateProfile2(info_.Get(), credential_.Get()), error.result)
            << error.what;
        std::vector<std::u16string> errors;
        for (const std::u16string& line : listener_->lines) {
            if (line.starts_with(u"NWF_PE: ERROR: "))
                errors.push_back(line);
        }
        EXPECT_EQ(errors, error.errors) << error.what;
        EXPECT_EQ(!Stored(u"Home").empty(), error.stored) << error.what;
        EXPECT_EQ(wlan::test::CallCount(Function::SetProfile), error.handed_to_service ? 1u : 0u)
            << error.what;
        TearDown();
    }
}

TEST_F(NwProfileExporterTest, NullOrIncompleteArgumentsAreRefusedBeforeAnythingIsCalled) {
    ComPtr<CFakeAdapter> adapter = CFakeAdapter::Create(ComPtr<IKrlAdapterInfo>(info_.Get()));
    ComPtr<CFakePlainAdapterInfo> plain = CFakePlainAdapterInfo::Create();
    // 7 is neither answer, so it shows at the end that refused calls left the output alone.
    BOOL answer = 7;
    EXPECT_EQ(store_->CreateProfile(nullptr, credential_.Get()), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile(adapter.Get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile2(nullptr, credential_.Get()), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile2(info_.Get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(store_->CreateProfile2(plain.Get(), credential_.Get()), E_INVALIDARG);
    EXPECT_EQ(store_->IsControllingAdapter(nullptr, &answer), E_INVALIDARG);
    EXPECT_EQ(store_->IsControllingAdapter2(nullptr, &answer), E_INVALIDARG);
    EXPECT_EQ(store_->IsControllingAdapter2(plain.Get(), &answer), E_INVALIDARG);
    EXPECT_EQ(answer, 7);
    // Zero calls on the adapter, the credential and the service show that the arguments are
    // checked before use.
    EXPECT_EQ(adapter->GetAdapterInfoCalls(), 0);
    EXPECT_EQ(credential_->GetItemCalls(), 0);
    EXPECT_EQ(Lookups(), 0u);
    EXPECT_TRUE(listener_->lines.empty());
}

TEST_F(NwProfileExporterTest, CreateProfileGoesThroughTheAdaptersInformation) {
    ComPtr<CFakeAdapter> adapter = CFakeAdapter::Create(ComPtr<IKrlAdapterInfo>(info_.Get()));
    EXPECT_EQ(store_->CreateProfile(adapter.Get(), credential_.Get()), S_OK);
    EXPECT_EQ(adapter->GetAdapterInfoCalls(), 1);
    EXPECT_FALSE(Stored(u"Home").empty());
    // An adapter that has no information to give is treated as a bad argument, though the adapter
    // itself is not null.
    ComPtr<CFakeAdapter> without = CFakeAdapter::Create(ComPtr<IKrlAdapterInfo>());
    EXPECT_EQ(store_->CreateProfile(without.Get(), credential_.Get()), E_INVALIDARG);
}

TEST_F(NwProfileExporterTest, ControllingAnswersAreWholeBoolsFromAutomaticConfiguration) {
    ComPtr<CFakeAdapter> adapter = CFakeAdapter::Create(ComPtr<IKrlAdapterInfo>(info_.Get()));
    // The pattern reveals a partial write: storing a 16-bit true would leave 0x1234FFFF on a
    // little-endian machine, not -1. It is set again before the false answer, where the same
    // mistake would leave 0x12340000.
    BOOL answer = 0x12345678;
    ASSERT_EQ(store_->IsControllingAdapter(adapter.Get(), &answer), S_OK);
    EXPECT_EQ(answer, -1);
    wlan::test::SetAutoConfig(kInterface, false);
    answer = 0x12345678;
    ASSERT_EQ(store_->IsControllingAdapter2(info_.Get(), &answer), S_OK);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Lookups(), 2u);
}

TEST_F(NwProfileExporterTest, ControllingFailuresAreTracedWithoutRetries) {
    BOOL answer = 5;
    // The first question finds the adapter and fails at the query, the second fails at the search;
    // two lookups in all show that neither is repeated, unlike in CreateProfile2.
    wlan::test::FailNext(Function::QueryInterface, ERROR_ACCESS_DENIED);
    EXPECT_EQ(store_->IsControllingAdapter2(info_.Get(), &answer), E_FAIL);
    EXPECT_EQ(listener_->lines.back(), u"NWF_PE: ERROR: WlanQueryInterface error: 5\n");
    info_->guid_string = u"{00000000-0000-0000-0000-0000000000AA}";
    EXPECT_EQ(store_->IsControllingAdapter2(info_.Get(), &answer), E_FAIL);
    EXPECT_EQ(listener_->lines.back(), u"NWF_PE: ERROR: Unable to find wlan adapter GUID\n");
    EXPECT_EQ(Lookups(), 2u);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(answer, 5);
}

TEST_F(NwProfileExporterTest, TheSimpleOperations) {
    ExpectTheSimpleOperations(store_.Get(), u"Vista");
}

TEST_F(NwProfileExporterTest, NoObjectIsMadeWhenTheServiceHandleCannotBeOpened) {
    // Opening the service handle is part of making the object, so the failure shows in Make and no
    // half-made object is returned.
    wlan::test::FailNext(Function::OpenHandle, ERROR_NOT_ENOUGH_MEMORY);
    ComPtr<CKrlNwProfileExporter> other;
    EXPECT_EQ(CKrlNwProfileExporter::Make(other), E_FAIL);
    EXPECT_FALSE(other);
}

TEST_F(NwProfileExporterTest, LevelsFilterLinesAndLongLinesAreCutAfter1024Units) {
    // At the Verbose level the same search also traces ten warnings; here only its error passes
    // the filter.
    store_->SetTraceLevel(KrlTraceLevel_ErrorOnly);
    info_->guid_string = u"{00000000-0000-0000-0000-0000000000AA}";
    EXPECT_EQ(store_->CreateProfile2(info_.Get(), credential_.Get()), E_FAIL);
    EXPECT_EQ(listener_->lines,
              std::vector<std::u16string>{u"NWF_PE: ERROR: Unable to find wlan adapter GUID\n"});

    // "NWF_PE: WARNING: Checking if NWIFI supports interface GUID: " is 60 units, "\n" one more.
    store_->SetTraceLevel(KrlTraceLevel_Warnings);
    const std::u16string prefix = u"NWF_PE: WARNING: Checking if NWIFI supports interface GUID: ";
    // The lengths sit on both sides of the limit: 60 + 962 + 1 = 1023 stays whole, 60 + 963 + 1 =
    // 1024 is already marked, and 5000 is far past it.
    for (size_t text_units : {962u, 963u, 5000u}) {
        listener_->lines.clear();
        info_->guid_string = std::u16string(text_units, u'g');
        BOOL answer = 0;
        // The text is not a GUID, but the line quoting it is traced first, so the result is
        // ignored and only the front line is read.
        store_->IsControllingAdapter2(info_.Get(), &answer);
        ASSERT_FALSE(listener_->lines.empty());
        const std::u16string& line = listener_->lines.front();
        if (text_units == 962) {  // 1023 units: whole
            EXPECT_EQ(line, prefix + info_->guid_string + u"\n");
        } else {  // 1024 units or more: cut after 1024 with " ...\n"
            EXPECT_EQ(line.size(), 1029u);
            EXPECT_EQ(line, (prefix + info_->guid_string + u"\n").substr(0, 1024) + u" ...\n");
        }
    }
}

TEST_F(NwProfileExporterTest, AListenerLeftSetByAReleasedStoreIsClearedNotLeftDangling) {
    const ULONG before = listener_->References();
    ComPtr<CKrlNwProfileExporter> other;
    ASSERT_EQ(CKrlNwProfileExporter::Make(other), S_OK);
    ComPtr<CRecordingStoreListener> second = CRecordingStoreListener::Create();
    // Replaces the fixture's listener, since the module has one for all stores; that is why
    // listener_ loses a reference below.
    other->SetListener(second.Get());
    EXPECT_EQ(second->References(), 2u);  // the module holds it while it is set
    EXPECT_EQ(listener_->References(), before - 1);
    // Releasing the store that set the listener must make the module drop its reference, leaving
    // only the test's own.
    other.Reset();  // released without clearing
    EXPECT_EQ(second->References(), 1u);
    BOOL answer = 0;
    // Tracing through the remaining store would reach `second` if it were still set.
    store_->IsControllingAdapter2(info_.Get(), &answer);
    EXPECT_TRUE(second->lines.empty());
}

}  // namespace
