// The setup application's credential as the profile "ZPT": copied once when every value is
// sane, updated in place, activated now or at the next adapter insertion, and triggered by the
// "KRSuccessMessage" broadcast of another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "driver/driver_config.h"
#include "driver/test_hooks.h"
#include "vn_app_fixture.h"
#include "vn_app_runner.h"
#include "vn_child.h"
#include "window_testing/headless_fixture.h"
#include "window_testing/x_session.h"

namespace {

using vn_testing::ReadTrace;
using window_testing::RunUiUntil;

constexpr char16_t kCredentialKey[] = u"SOFTWARE\\Veltrix\\kestrelio";

// What the setup application leaves: the network name, the key and its length.
void LeaveCredential(const std::u16string& ssid, const std::vector<BYTE>& key, DWORD length) {
    // The length is a parameter apart from key.size(), so that a test can leave values that
    // disagree, such as 4 bytes with a length of 8. The key must exist before WgRegKey opens it
    // below, hence the create call first.
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCredentialKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(raw, u"pskkey", 0, REG_BINARY, key.data(), static_cast<DWORD>(key.size())),
        ERROR_SUCCESS);
    RegCloseKey(raw);
    WgRegKey values;
    ASSERT_TRUE(values.OpenKey(HKEY_LOCAL_MACHINE, kCredentialKey));
    values.SetValue(u"pskkeylength", length);
    // An empty name leaves the value out altogether; it does not store an empty string.
    if (!ssid.empty()) {
        values.SetValue(u"ssid", ssid);
    }
}

bool HasValue(const std::u16string& name) {
    WgRegKey key;
    BYTE* bytes = nullptr;
    DWORD length = 0;
    // GetValue is reached only if the key opens, so a missing key counts as a missing value. The
    // buffer it hands back belongs to the caller; bytes starts as null, which makes the delete[]
    // harmless when nothing was read.
    const bool found = key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, kCredentialKey) &&
                       key.GetValue(name, &bytes, &length);
    delete[] bytes;
    return found;
}

DWORD Copied() {
    WgRegKey key;
    // Starts at 0, so a missing key reads the same as a credential not yet copied.
    DWORD copied = 0;
    if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, kCredentialKey)) {
        key.GetValue(u"KRProfileCopied", &copied);
    }
    return copied;
}

std::vector<BYTE> KeyBytes(size_t count) {
    std::vector<BYTE> key(count);
    for (size_t i = 0; i < count; ++i) {
        // Consecutive values make a swapped, lost or repeated byte visible in the hex text. 32
        // bytes run from A0 to BF; with 128 the cast wraps, the last being 0xA0 + 127 = 0x11F,
        // stored as 1F.
        key[i] = static_cast<BYTE>(0xA0 + i);
    }
    return key;
}

// The stored profiles named "ZPT", with their data.
std::vector<WcProfileData> Zpt(WcProfileManager& profiles) {
    // Walks the whole store instead of asking GetProfileByName, which hands back one profile, so
    // that a duplicate "ZPT" would be counted. The walk ends at the first status other than
    // success.
    std::vector<WcProfileData> found;
    WcProfile* profile = nullptr;
    for (WcStatus status = profiles.GetFirstProfile(&profile); status == WC_STATUS_SUCCESS;
         status = profiles.GetNextProfile(&profile)) {
        WcProfileData data;
        if (profile->GetData(&data) == WC_STATUS_SUCCESS && data.name == u"ZPT") {
            found.push_back(data);
        }
    }
    return found;
}

std::u16string ActiveProfile(VnAppConfig& config) {
    CString name;
    config.GetActiveProfileName(config.GetAdapter(), name);
    return name.str();
}

// The library with a store that refuses every write of a profile's data.
class RefusingProfile : public WcProfile {
public:
    // Does not own the real profile, which stays with the real manager and must outlive any use of
    // the wrapper.
    explicit RefusingProfile(WcProfile* real) : real(real) {}
    WcStatus GetData(WcProfileData* data) override { return real->GetData(data); }
    // Fails without touching the real profile, so reads afterwards still give the data stored
    // before.
    WcStatus SetData(const WcProfileData&) override { return STORAGE_ERROR_WRITE; }
    WcStatus GetName(std::u16string* name) override { return real->GetName(name); }
    WcProfile* const real;
};

// Forwards to the real manager, but GetProfileByName and CreateProfile hand out wrapped profiles
// whose SetData fails. Creating and deleting still work, which lets a test see whether the
// application cleans up after a failed write. Profiles from GetFirstProfile and GetNextProfile are
// passed on unwrapped.
class RefusingProfiles : public WcProfileManager {
public:
    WcStatus GetProfileCount(int* count) override { return real->GetProfileCount(count); }
    WcStatus RefreshFromStorage(int r) override { return real->RefreshFromStorage(r); }
    WcStatus GetFirstProfile(WcProfile** p) override { return real->GetFirstProfile(p); }
    WcStatus GetNextProfile(WcProfile** p) override { return real->GetNextProfile(p); }
    WcStatus GetProfileByName(WcProfile** p, const std::u16string& name) override {
        return Wrapped(real->GetProfileByName(p, name), p);
    }
    WcStatus CreateProfile(WcProfile** p, int flags) override {
        return Wrapped(real->CreateProfile(p, flags), p);
    }
    WcStatus GetDefaultProfileData(WcProfileData* d) override {
        return real->GetDefaultProfileData(d);
    }
    WcStatus CreateUserCopy(WcProfile** c, WcProfile* s) override {
        return real->CreateUserCopy(c, s);
    }
    WcStatus DeleteProfile(WcProfile* p) override {
        // The real manager must get its own object back, not the wrapper. The cast requires p to
        // come from GetProfileByName or CreateProfile of this class; a profile from the
        // enumeration is no RefusingProfile and must not be passed here.
        return real->DeleteProfile(static_cast<RefusingProfile*>(p)->real);
    }
    WcStatus ExportProfile(WcProfile* p, const std::u16string& f,
                           const std::u16string& w) override {
        return real->ExportProfile(p, f, w);
    }
    WcStatus ImportProfile(WcProfile** p, const std::u16string& f) override {
        return real->ImportProfile(p, f);
    }
    WcStatus ValidateProfileData(const WcProfileData& d, int r) override {
        return real->ValidateProfileData(d, r);
    }
    WcStatus SetProfileSource(const std::u16string& s) override {
        return real->SetProfileSource(s);
    }
    // Not owned, and null until RefusingRoot::GetProfileManager has been called once.
    WcProfileManager* real = nullptr;
    // Keeps the wrappers alive because callers hold plain pointers to them. Held through
    // unique_ptr, they stay at the same address when the vector grows. A deleted profile's wrapper
    // remains here too, but its real pointer must no longer be used.
    std::vector<std::unique_ptr<RefusingProfile>> wrappers;

private:
    WcStatus Wrapped(WcStatus status, WcProfile** p) {
        // The real call is made while the arguments are evaluated, so *p is already filled in
        // here. A failed call passes through with its status and *p as they are.
        if (status == WC_STATUS_SUCCESS && *p != nullptr) {
            wrappers.push_back(std::make_unique<RefusingProfile>(*p));
            *p = wrappers.back().get();
        }
        return status;
    }
};

// The library's root with only the profile manager replaced; the other calls go straight to the
// real root.
class RefusingRoot : public Clientcore {
public:
    uint32_t GetApiVersion() override { return real->GetApiVersion(); }
    WcAdapterManager* GetAdapterManager(int r) override { return real->GetAdapterManager(r); }
    WcProfileManager* GetProfileManager(int r) override {
        // Set again on each call, so the wrapper follows whatever manager the real root returns.
        profiles.real = real->GetProfileManager(r);
        return &profiles;
    }
    WcConfigManager* GetConfigManager(int r) override { return real->GetConfigManager(r); }
    WcUtility* GetUtility(int r) override { return real->GetUtility(r); }
    uint32_t GetOsVersion() override { return real->GetOsVersion(); }
    WcTrace* GetTrace() override { return real->GetTrace(); }
    WcStatus GetVersionInfo(WcVersionRecord* v) override { return real->GetVersionInfo(v); }
    // Releases the real root only; this object is static and is never deleted.
    void Release() override { real->Release(); }
    Clientcore* real = nullptr;
    RefusingProfiles profiles;
};
// At file scope because the loader below fills it and the test body then reaches the real store
// through it.
RefusingRoot refusing_root;

Clientcore* LoadRefusingRoot(uint32_t version, void* reserved) {
    refusing_root.real = WcLoadAPI2(version, reserved);
    // A failed load stays a null root, so the application sees the same failure as with the real
    // loader.
    return refusing_root.real != nullptr ? &refusing_root : nullptr;
}

class KrProfile : public vn_testing::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Removes the credential together with its "KRProfileCopied" mark. A mark left by an
        // earlier test would make the application report the profile as already created and skip
        // the copy.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCredentialKey);
        // Tests run in one process share the store: no "ZPT" from an earlier one.
        Clientcore* root = WcLoadAPI2(WC_API_VERSION, nullptr);
        ASSERT_NE(root, nullptr);
        WcProfile* zpt = nullptr;
        // Repeats until the name is no longer found, so several profiles of that name would all
        // go.
        while (root->GetProfileManager(0)->GetProfileByName(&zpt, u"ZPT") == WC_STATUS_SUCCESS) {
            root->GetProfileManager(0)->DeleteProfile(zpt);
        }
        root->Release();
    }
};

TEST_F(KrProfile, WithoutTheSetupKeyNothingHappens) {
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(app, {[&] {
                                       EXPECT_EQ(app.ActivateKRProfile(), 0);
                                       EXPECT_TRUE(
                                           Zpt(*app.GetConfig()->GetProfileManager()).empty());
                                   }}));
    app.ExitInstance();
    // Read after ExitInstance, so the check covers start-up and shutdown as well as the explicit
    // call.
    EXPECT_EQ(ReadTrace().find("ActivateKRProfile"), std::string::npos);
    EXPECT_EQ(ReadTrace().find("Kestrel"), std::string::npos);
}

TEST_F(KrProfile, TheCredentialIsCopiedOnceActivatedAndLeavesTheRegistry) {
    // Left before the application runs, because the copy tested here is the one made at start-up,
    // without a call from the test.
    LeaveCredential(u"Home", KeyBytes(32), 32);
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            // Start-up copied it.
            VnAppConfig& config = *app.GetConfig();
            const std::vector<WcProfileData> zpt = Zpt(*config.GetProfileManager());
            ASSERT_EQ(zpt.size(), 1u);
            const WcProfileData& data = zpt[0];
            EXPECT_EQ(data.ssids[0], u"Home");
            // The key is stored as hex text, two digits a byte: 32 bytes give 64 digits, while
            // keyBits counts the bytes, 32 * 8 = 256.
            EXPECT_EQ(data.key,
                      u"A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF");
            EXPECT_EQ(data.keyBits, 256u);
            EXPECT_EQ(data.securityType, static_cast<uint32_t>(WC_SECURITY_PSK));
            EXPECT_EQ(data.keyFlags, (std::array<uint8_t, 3>{1, 1, 0}));
            EXPECT_EQ(data.hexKey, 1);
            EXPECT_EQ(ActiveProfile(config), u"ZPT");
            EXPECT_EQ(Copied(), 1u);
            EXPECT_FALSE(HasValue(u"pskkey")) << "the profile holds the key now";
            EXPECT_FALSE(HasValue(u"pskkeylength"));
            // Looks for the first four key bytes in the hex form the profile uses.
            EXPECT_EQ(ReadTrace().find("A0A1A2A3"), std::string::npos) << "no key in the trace";

            // The broadcast again: copied already.
            AfxGetMainWnd()->SendMessage(RegisterWindowMessageW(u"KRSuccessMessage"), 0, 0);
            EXPECT_NE(ReadTrace().find("VnApp::ActivateKRProfile() Profile already created\n"),
                      std::string::npos);
            EXPECT_EQ(Zpt(*config.GetProfileManager()).size(), 1u);
        }}));
    app.ExitInstance();
}

TEST_F(KrProfile, AnExistingZptIsUpdatedInPlace) {
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            VnAppConfig& config = *app.GetConfig();
            WcProfileData old;
            ASSERT_EQ(WgHelper::GetProfileDefaults(&old), WG_STATUS_SUCCESS);
            old.name = u"ZPT";
            old.ssids[0] = u"Old";
            // The credential has no such value. Its survival shows that the update starts from the
            // stored data and replaces just what the credential brings.
            old.clientName = u"Kept";
            WcProfile* profile = nullptr;
            ASSERT_EQ(config.GetProfileManager()->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
            ASSERT_EQ(profile->SetData(old), WC_STATUS_SUCCESS);
            // Left only now, after start-up, so that the explicit call below does the copying and
            // finds the old "ZPT" in place.
            LeaveCredential(u"Home", KeyBytes(8), 8);
            EXPECT_NE(app.ActivateKRProfile(), 0);
            const std::vector<WcProfileData> zpt = Zpt(*config.GetProfileManager());
            ASSERT_EQ(zpt.size(), 1u) << "never a second ZPT";
            EXPECT_EQ(zpt[0].ssids[0], u"Home");
            EXPECT_EQ(zpt[0].clientName, u"Kept");
            // 8 key bytes of 8 bits each.
            EXPECT_EQ(zpt[0].keyBits, 64u);
            EXPECT_NE(ReadTrace().find("Kestrel io Profile already present\n"), std::string::npos);
        }}));
    app.ExitInstance();
}

TEST_F(KrProfile, ACredentialThatIsNotWholeAndSaneIsLeftAlone) {
    struct Case {
        const char* name;
        std::u16string ssid;
        size_t key_bytes;
        DWORD length;
    };
    // Each case spoils one condition and keeps the others valid. The length must be neither zero
    // nor too large and must not exceed the bytes present: 128 bytes would need 256 hex digits,
    // and 4 bytes cannot fill a length of 8. An 802.11 network name holds at most 32 bytes, so 33
    // is the first length refused.
    const Case cases[] = {
        {"no length", u"Home", 8, 0},
        {"longer than the text buffer holds", u"Home", 128, 128},
        {"key shorter than its length", u"Home", 4, 8},
        {"no network name", u"", 8, 8},
        {"a network name of 33 characters", std::u16string(33, u'n'), 8, 8},
    };
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                // Needed for each case: the one without a network name writes no "ssid" value, so
                // the name left by the case before would otherwise complete the credential.
                RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCredentialKey);
                LeaveCredential(c.ssid, KeyBytes(c.key_bytes), c.length);
                EXPECT_EQ(app.ActivateKRProfile(), 0);
                EXPECT_TRUE(Zpt(*app.GetConfig()->GetProfileManager()).empty());
                // A refusal leaves no mark, so a later whole credential can still be copied.
                EXPECT_EQ(Copied(), 0u);
                EXPECT_TRUE(HasValue(u"pskkey")) << "left for the setup application";
            }
        }}));
    app.ExitInstance();
}

TEST_F(KrProfile, WithoutAnAdapterTheProfileIsActivatedAtTheNextInsertion) {
    // Both adapters go before the application starts, so start-up can store the profile but has
    // nothing to activate it on.
    ASSERT_TRUE(driver::test::RemoveAdapter(vn_testing::kFirstAdapter));
    ASSERT_TRUE(driver::test::RemoveAdapter(vn_testing::kSecondAdapter));
    LeaveCredential(u"Home", KeyBytes(16), 16);
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(app, {[&] {
                                       VnAppConfig& config = *app.GetConfig();
                                       EXPECT_EQ(config.GetAdapter(), nullptr);
                                       ASSERT_EQ(Zpt(*config.GetProfileManager()).size(), 1u)
                                           << "stored";
                                       // The mark stands for activation, not for storing. In this
                                       // state the profile alone holds the key, since the registry
                                       // value is gone, and the 0 is what keeps the activation
                                       // pending.
                                       EXPECT_EQ(Copied(), 0u) << "not activated";
                                       EXPECT_FALSE(HasValue(u"pskkey"));

                                       driver::AdapterConfig adapter;
                                       adapter.name = vn_testing::kFirstAdapter;
                                       adapter.description = u"Wireless LAN Card";
                                       adapter.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
                                       std::string error;
                                       ASSERT_TRUE(driver::test::AddAdapter(adapter, error))
                                           << error;
                                       // The insertion reaches the application through its message
                                       // loop, so the loop is run until the mark appears or the
                                       // limit is reached. Reading the active profile right after
                                       // AddAdapter would be too early.
                                       ASSERT_TRUE(RunUiUntil([] { return Copied() == 1; }, 10000));
                                       EXPECT_EQ(ActiveProfile(config), u"ZPT");
                                       // The insertion activates the stored profile and does not
                                       // copy the credential a second time.
                                       EXPECT_EQ(Zpt(*config.GetProfileManager()).size(), 1u);
                                   }}));
    app.ExitInstance();
}

TEST_F(KrProfile, AnotherProcesssBroadcastTriggersTheCopy) {
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            // Starts this same program again; the argument makes main run Broadcast instead of the
            // tests. The application is already running with no credential, so the copy can only
            // come from the message.
            vn_testing::Child setup(vn_testing::ThisProgram(), {"--vn-broadcast"});
            ASSERT_TRUE(setup.Started());
            // Exit code 0 says that the message was posted, not that it was handled, which is why
            // the loop has to run next.
            EXPECT_EQ(setup.Wait(), 0);
            ASSERT_TRUE(RunUiUntil([] { return Copied() == 1; }, 10000));
            EXPECT_EQ(ActiveProfile(*app.GetConfig()), u"ZPT");
            EXPECT_NE(ReadTrace().find("VnAppPropSheet::OnKRSucessBroadcast\n"), std::string::npos);
        }}));
    app.ExitInstance();
}

TEST_F(KrProfile, AFailedStoreKeepsAnExistingZptAndDropsOnlyANewOne) {
    VnAppLibraries libraries = vn_testing::TestLibraries();
    // Must be set before the application is built from these libraries, so that its root is the
    // refusing one from the start.
    libraries.load_clientcore = LoadRefusingRoot;
    VnApp app(libraries);
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            // The real manager beneath the wrapper. Writes the test makes through it succeed,
            // while those of the application fail. It is set here because the application has
            // already asked the root for its profile manager.
            WcProfileManager& store = *refusing_root.profiles.real;
            LeaveCredential(u"Home", KeyBytes(8), 8);
            // CreateProfile succeeds and SetData is refused, so the application is left with an
            // unnamed new profile, which it has to delete.
            EXPECT_EQ(app.ActivateKRProfile(), 0);
            EXPECT_TRUE(Zpt(store).empty()) << "the profile made for the copy goes again";

            WcProfileData old;
            ASSERT_EQ(WgHelper::GetProfileDefaults(&old), WG_STATUS_SUCCESS);
            old.name = u"ZPT";
            old.ssids[0] = u"Old";
            WcProfile* profile = nullptr;
            ASSERT_EQ(store.CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
            ASSERT_EQ(profile->SetData(old), WC_STATUS_SUCCESS);
            // This time the profile is found by name. The write fails the same way, but a profile
            // that was there before must not be deleted.
            EXPECT_EQ(app.ActivateKRProfile(), 0);
            const std::vector<WcProfileData> zpt = Zpt(store);
            ASSERT_EQ(zpt.size(), 1u) << "the existing profile stays";
            EXPECT_EQ(zpt[0].ssids[0], u"Old");
            EXPECT_EQ(Copied(), 0u);
            EXPECT_TRUE(HasValue(u"pskkey")) << "the key stays until a profile holds it";
            EXPECT_NE(ReadTrace().find("Failed to create Kestrelio profile, STORAGE_ERROR_WRITE"),
                      std::string::npos);

            // The same store refuses the default profile: reported, and none is left unnamed.
            int before = 0;
            // Profiles are counted because one left behind by the failed write would have no name
            // to look for.
            ASSERT_EQ(store.GetProfileCount(&before), WC_STATUS_SUCCESS);
            EXPECT_EQ(app.GetConfig()->CreateDefaultProfile(), 0);
            int after = 0;
            ASSERT_EQ(store.GetProfileCount(&after), WC_STATUS_SUCCESS);
            EXPECT_EQ(after, before);
        }}));
    app.ExitInstance();
}

// The setup application's part: leaves a credential and broadcasts.
int Broadcast() {
    // The credential has to be complete before the message goes out, since the receiver reads the
    // registry when the message arrives.
    LeaveCredential(u"Office", KeyBytes(32), 32);
    // Registering the same string gives the same message number in each process of the session,
    // and HWND_BROADCAST posts it to the top-level windows. The result becomes the exit code, 0
    // for a posted message.
    return PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(u"KRSuccessMessage"), 0, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before GoogleTest is initialised, so the child process leaves its credential and
    // ends without running a test.
    if (argc > 1 && std::string(argv[1]) == "--vn-broadcast") {
        return Broadcast();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
