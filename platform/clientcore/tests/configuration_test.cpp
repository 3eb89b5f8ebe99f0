// The administrator configuration and PAC files through the library's entry: profiles stored,
// settings applied to the adapter's automatic selection, and damaged files refused whole.
#include "admin_config_codec.h"
#include "clientcore_fixture.h"
#include "pac_codec.h"
#include "win32/text.h"

namespace clientcore_test {
namespace {

using Configuration = ClientcoreTest;

// A file of the test's own, removed when the test ends.
class TempFile {
public:
    // The process id is appended so that test processes running at once do not share a file. The
    // file is complete when the constructor returns.
    TempFile(const char* name, const driver::Bytes& bytes)
        : path_(std::filesystem::temp_directory_path() /
                (std::string(name) + std::to_string(getpid()))) {
        // Binary mode keeps the bytes as they are, and truncation discards what an earlier file of
        // that name held. The temporary stream closes the file at the end of the statement.
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(path_); }
    // The library's entry points take their paths as UTF-16.
    std::u16string Path() const { return Utf8ToUtf16(path_.string()); }

private:
    std::filesystem::path path_;
};

// A damaged file is loaded first and must change nothing. The good file then stores its profiles
// and its setting, and a separate ApplyConfiguration brings the setting to the adapter.
TEST_F(Configuration, TheAdministratorsProfilesAreStoredAndItsOrderApplied) {
    WcConfigManager* config = root_->GetConfigManager(0);
    ASSERT_NE(config, nullptr);
    // HomeProfile is turned into an open profile, because the simulated Cafe has no key.
    WcProfileData cafe = HomeProfile(u"Cafe");
    cafe.ssids[0] = u"Cafe";
    cafe.authentication = WC_AUTH_OPEN;
    cafe.encryption = WC_ENCRYPTION_NONE;
    cafe.securityType = WC_SECURITY_NONE;
    const WcProfileData home = HomeProfile(u"Home");
    Create(HomeProfile(u"Home"));  // replaced by the file's profile of that name

    // The leading 1 comes back as autoSelect below. Cafe stands before Home, so it is first in the
    // order to be applied.
    driver::Bytes file = clientcore::EncodeAdminConfig({1, {cafe, home}});
    driver::Bytes damaged = file;
    damaged.back() ^= 1;
    // The temporary TempFile lives until the end of this full expression, so its file exists
    // throughout the load and is removed right after.
    EXPECT_EQ(config->LoadConfiguration(TempFile("krl-admin-bad-", damaged).Path()),
              WC_STATUS_BAD_FILE);
    int count = 0;
    EXPECT_EQ(profiles_->GetProfileCount(&count), WC_STATUS_SUCCESS);
    // Only the Home profile created above is there: the refused file added neither of its two.
    EXPECT_EQ(count, 1);
    WcConfigSetting setting;
    EXPECT_EQ(config->GetSetting(WC_SETTING_PROFILE_SELECTION, &setting), WC_STATUS_NOT_FOUND);
    // With no setting loaded there is nothing to apply.
    EXPECT_EQ(config->ApplyConfiguration(0), WC_STATUS_NOT_FOUND);

    const TempFile good("krl-admin-", file);
    ASSERT_EQ(config->LoadConfiguration(good.Path()), WC_STATUS_SUCCESS);
    EXPECT_EQ(profiles_->GetProfileCount(&count), WC_STATUS_SUCCESS);
    // One stored profile plus two from the file, less the one replaced by name, makes 2.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(config->GetSetting(WC_SETTING_PROFILE_SELECTION, &setting), WC_STATUS_SUCCESS);
    EXPECT_EQ(setting.autoSelect, 1u);
    EXPECT_EQ(setting.profileCount, 2u);

    WcAdapter* adapter = Adapter(0);
    RecordingSinks sinks;
    // Registered before the configuration is applied, so the connection event cannot be missed.
    ASSERT_EQ(adapter->RegisterStatusEvents(WC_EVENT_ALL, &sinks, 0), WC_STATUS_SUCCESS);
    ASSERT_EQ(config->ApplyConfiguration(0), WC_STATUS_SUCCESS);
    WcAdapterConfig* adapterConfig = nullptr;
    ASSERT_EQ(adapter->GetAdapterConfig(&adapterConfig, 0), WC_STATUS_SUCCESS);
    int active = 0;
    EXPECT_EQ(adapterConfig->IsAPSActive(&active), WC_STATUS_SUCCESS);
    EXPECT_EQ(active, 1);
    std::u16string name;
    // Positions count from zero: Cafe is 0, Home is 1, and 2 is past the end.
    ASSERT_EQ(adapterConfig->GetAPSProfileName(1, &name), WC_STATUS_SUCCESS);
    EXPECT_EQ(name, u"Home");
    EXPECT_EQ(adapterConfig->GetAPSProfileName(2, &name), WC_STATUS_NO_MORE_ITEMS);
    // Automatic selection joined the first network of the order that is in reach.
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 1, kFirst}));
    EXPECT_EQ(adapterConfig->GetActiveProfileName(&name), WC_STATUS_SUCCESS);
    // Home has the stronger signal, -50 against -80 dBm, so Cafe shows that the order decides.
    EXPECT_EQ(name, u"Cafe");
    // The sinks live on this test's stack, so they must be unregistered before it returns.
    ASSERT_EQ(adapter->UnregisterStatusEvents(&sinks, 0), WC_STATUS_SUCCESS);
    adapter->Release();
}

TEST_F(Configuration, AutomaticSelectionJoinsTheFirstNetworkOfTheOrderInReach) {
    WcProfileData away = HomeProfile(u"Away");
    // No access point of kConfig has this SSID, so the first profile of the order must be passed
    // over.
    away.ssids[0] = u"Elsewhere";
    WcProfileData cafe = HomeProfile(u"Cafe");
    cafe.ssids[0] = u"Cafe";
    cafe.authentication = WC_AUTH_OPEN;
    cafe.encryption = WC_ENCRYPTION_NONE;
    cafe.securityType = WC_SECURITY_NONE;
    WcProfile* order[] = {Create(away), Create(HomeProfile(u"Home")), Create(cafe)};
    WcAdapter* adapter = Adapter(0);
    RecordingSinks sinks;
    ASSERT_EQ(adapter->RegisterStatusEvents(WC_EVENT_ALL, &sinks, 0), WC_STATUS_SUCCESS);
    WcAdapterConfig* config = nullptr;
    ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
    // The 3 is the length of the array. The order is set before selection is enabled, so that
    // selection starts with it.
    ASSERT_EQ(config->SetAPSOrder(order, 3), WC_STATUS_SUCCESS);
    ASSERT_EQ(config->EnableAPS(1), WC_STATUS_SUCCESS);
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_APS_STATUS, 1, kFirst}));
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 1, kFirst}));
    std::u16string name;
    EXPECT_EQ(config->GetActiveProfileName(&name), WC_STATUS_SUCCESS);
    EXPECT_EQ(name, u"Home") << "Away's network is not in reach";
    // The radio's own state confirms the join independently of what the library reports.
    EXPECT_EQ(driver::test::GetRadioStatus(kFirst)->associatedBssid,
              (driver::MacAddress{0x02, 0, 0, 0, 0x01, 0x01}));

    // Home goes: the next network of the order in reach is joined.
    sinks.Clear();
    ASSERT_TRUE(driver::test::LoseAccessPoint(kFirst, {0x02, 0, 0, 0, 0x01, 0x01}));
    // Both events equal ones already awaited above. Without the Clear before the loss, the old
    // records would end these waits at once.
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_APS_STATUS, 1, kFirst}));
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 1, kFirst}));
    EXPECT_EQ(config->GetActiveProfileName(&name), WC_STATUS_SUCCESS);
    // Away is still out of reach and Home is now lost, which leaves the third profile.
    EXPECT_EQ(name, u"Cafe");
    ASSERT_EQ(adapter->UnregisterStatusEvents(&sinks, 0), WC_STATUS_SUCCESS);
    adapter->Release();
}

TEST_F(Configuration, PacFilesGoIntoTheStoreAndDamagedOnesAreRefused) {
    WcUtility* utility = root_->GetUtility(0);
    WcPacStore* store = nullptr;
    // The store is given back through ReleasePacStore of the same utility, not through a Release
    // of its own.
    ASSERT_EQ(utility->CreatePacStore(1, &store), WC_STATUS_SUCCESS);
    const driver::Bytes file =
        clientcore::EncodePac({{0xA1, 0xD0}, u"Authority One", driver::Bytes(32, 0x5A), {1, 2}});
    std::u16string authority;
    // A successful import answers with a status of its own, not WC_STATUS_SUCCESS, and returns the
    // authority's name read from the file.
    EXPECT_EQ(store->ImportPacFile(TempFile("krl-pac-", file).Path(), &authority, 0, 1),
              WC_STATUS_PAC_IMPORTED);
    EXPECT_EQ(authority, u"Authority One");
    driver::Bytes damaged = file;
    // One byte inside the file is inverted and the length stays the same.
    damaged[30] ^= 0xFF;
    EXPECT_EQ(store->ImportPacFile(TempFile("krl-pac-bad-", damaged).Path(), &authority, 0, 1),
              WC_STATUS_BAD_FILE);
    int count = 0;
    EXPECT_EQ(store->GetPacCount(&count), WC_STATUS_SUCCESS);
    // The refused file neither added an entry nor removed the one imported before.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(utility->ReleasePacStore(store), WC_STATUS_SUCCESS);
    // A store already released is no longer known to the utility, which reports this by status.
    EXPECT_EQ(utility->ReleasePacStore(store), WC_STATUS_NOT_FOUND);
}

}  // namespace
}  // namespace clientcore_test
