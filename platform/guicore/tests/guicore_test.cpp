// The GUI helper library through its entry: the registry helper, the helpers, an adapter monitor
// whose samples follow the simulated radio, and the zero-configuration and service checks on the
// service records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "driver/test_hooks.h"
#include "guicore/guicore.h"
#include "monitor_fixture.h"
#include "registry_testing/temp_registry.h"
#include "services_testing/service_records.h"

namespace guicore_test {
namespace {

// Takes the library from its entry call through Initialize and then runs a registry key through
// its whole life: create, write, close, read, limited binary read, delete. The order matters, as
// each part reads what an earlier one wrote.
TEST(Guicore, EntryAndRegistryHelper) {
    ASSERT_EQ(WgLoadAPI(1), nullptr);
    WgApi* api = WgLoadAPI(0);
    ASSERT_NE(api, nullptr);
    ASSERT_EQ(api->Initialize(), WG_STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(g_szSWRegPath), std::u16string(WC_SETTINGS_PATH));
    EXPECT_TRUE(WgRegKey::KeyFound(HKEY_CURRENT_USER, g_szSWRegPath));
    EXPECT_FALSE(WgRegKey::KeyFound(HKEY_CURRENT_USER, u"Software\\Missing"));

    WgRegKey key;
    ASSERT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Veltrix\\kestrelio"));
    EXPECT_TRUE(key.SetValue(u"pskkeylength", DWORD{4}));
    EXPECT_TRUE(key.SetValue(u"ssid", u"Home"));
    const BYTE psk[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    // Closing and reopening for query only shows that the values were stored and that read access
    // is enough to get them.
    key.CloseKey();

    ASSERT_TRUE(key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Veltrix\\kestrelio"));
    DWORD length = 0;
    std::u16string ssid;
    EXPECT_TRUE(key.GetValue(u"pskkeylength", &length));
    EXPECT_EQ(length, 4u);
    EXPECT_TRUE(key.GetValue(u"ssid", &ssid));
    EXPECT_EQ(ssid, u"Home");
    // "Home" takes 10 bytes and a DWORD read offers 4, so the query itself fails; the type check
    // would refuse it too.
    EXPECT_FALSE(key.GetValue(u"ssid", &length)) << "a text is no 32-bit value";
    EXPECT_FALSE(key.GetValue(u"missing", &ssid));
    key.CloseKey();

    // The SetValue overloads write a number or a text, so the binary value is written with the
    // system calls.
    HKEY raw = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Veltrix\\kestrelio", 0, KEY_ALL_ACCESS, &raw),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(raw, u"pskkey", 0, REG_BINARY, psk, sizeof psk), ERROR_SUCCESS);
    RegCloseKey(raw);
    // Opened with full access this time, because DeleteValue below needs more than query rights.
    ASSERT_TRUE(key.OpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Veltrix\\kestrelio"));
    BYTE* bytes = nullptr;
    // Five bytes are stored, so a limit of 4 must return DE AD BE EF and drop the final 01.
    length = 4;  // the stored length bounds the read
    ASSERT_TRUE(key.GetValue(u"pskkey", &bytes, &length));
    // GetValue hands over an array from new[]; the owner frees it with delete[] on every way out
    // of the test.
    const std::unique_ptr<BYTE[]> owned(bytes);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + length), std::vector<BYTE>(psk, psk + 4));
    EXPECT_TRUE(key.DeleteValue(u"ssid"));
    // The value is already gone, and deleting a missing value is reported as a failure.
    EXPECT_FALSE(key.DeleteValue(u"ssid"));
}

TEST(Guicore, Bin2HexAndLanguageDetection) {
    const BYTE bytes[] = {0x00, 0x1F, 0xA0, 0xFF};
    // Four bytes give 8 digits, and the terminator makes 9. With room for only 8 the call returns
    // 0 instead of a shortened text.
    char text[9];
    EXPECT_EQ(WgHelper::Bin2Hex(bytes, 4, text, sizeof text), 8);
    EXPECT_STREQ(text, "001FA0FF");
    EXPECT_EQ(WgHelper::Bin2Hex(bytes, 4, text, 8), 0) << "no room for the terminator";

    struct Case {
        const char* locale;
        uint16_t language;
    };
    // The region decides between languages that share a code, as pt_BR and pt_PT do, and an
    // encoding such as ".UTF-8" is ignored. "C" and "det" fall back to US English, 0x0409; "det"
    // shows that beginning with "de" is not enough to be taken for German.
    const Case cases[] = {{"de_DE.UTF-8", 0x0407}, {"zh_TW.UTF-8", 0x0404}, {"zh_CN", 0x0804},
                          {"pt_BR", 0x0416},       {"pt_PT", 0x0816},       {"en_GB.UTF-8", 0x0809},
                          {"C", 0x0409},           {"det", 0x0409}};
    // Both variables take precedence over LANG, so either one left set could hide the cases below.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        setenv("LANG", c.locale, 1);
        EXPECT_EQ(WgHelper::DetectLanguage(), c.language) << c.locale;
    }
    // LANG still holds the last case, "det", so a French result can only come from LC_ALL.
    setenv("LC_ALL", "fr_FR", 1);
    EXPECT_EQ(WgHelper::DetectLanguage(), 0x040C) << "LC_ALL first";
    EXPECT_EQ(WgHelper::LoadLocaleDependentDll(0x0407, u"langpack.dll", u"/nonexistent"), nullptr);
}

TEST(Guicore, TheServiceChecksFollowTheRecords) {
    using services_testing::InstallService;
    // One object is asked throughout: each check queries the manager anew, so a changed record
    // shows at once.
    WgZeroConfig zeroConfig(u"WZCSVC");
    EXPECT_FALSE(zeroConfig.IsInstalled());
    InstallService(u"WZCSVC", SERVICE_STOPPED);
    EXPECT_TRUE(zeroConfig.IsInstalled());
    EXPECT_FALSE(zeroConfig.IsRunning());
    InstallService(u"WZCSVC", SERVICE_RUNNING);
    EXPECT_TRUE(zeroConfig.IsRunning());
    // The manager refusing connect leaves every check negative.
    services_testing::SetManagerAccess(0);
    // The service is still recorded as running; a refused manager gives the same answer as a
    // service that does not exist.
    EXPECT_FALSE(zeroConfig.IsInstalled());
}

// The getters report the last sample rather than the radio itself, so a change is followed by a
// wait for a new sample before it is checked.
TEST_F(Monitor, SamplesFollowTheRadio) {
    WgAdapterMonitor* monitor = nullptr;
    ASSERT_EQ(
        WgAdapterMonitorManager::GetAdapterMonitorManager()->GetAdapterMonitor(adapter_, &monitor),
        WG_STATUS_SUCCESS);
    WgMonitorState state;
    state.SetRefreshInterval(20);
    // Selects dBm for the signal text, checked below as "-50 dBm".
    state.SetDbm(1);
    ASSERT_EQ(monitor->SetMonitorState(state), WG_STATUS_SUCCESS);
    int rssi = 0;
    EXPECT_EQ(monitor->GetRSSI(&rssi), WG_STATUS_NOT_READY) << "before the first sample";
    ASSERT_EQ(monitor->StartMonitoring(), WG_STATUS_SUCCESS);
    NextSample(monitor);
    EXPECT_FALSE(monitor->IsAssociated());
    // A sample has now been taken, but without an association there is still no signal to report,
    // although the radio's state is available.
    EXPECT_EQ(monitor->GetRSSI(&rssi), WG_STATUS_NOT_READY);
    int radio = -1;
    EXPECT_EQ(monitor->GetRadioEnableStatus(&radio), WG_STATUS_SUCCESS);
    EXPECT_EQ(radio, WC_RADIO_ON);

    Join(adapter_, u"Home");
    NextSample(monitor);
    EXPECT_TRUE(monitor->IsAssociated());
    EXPECT_EQ(monitor->GetRSSI(&rssi), WG_STATUS_SUCCESS);
    // The value is the rssi that the fixture's configuration gives the access point.
    EXPECT_EQ(rssi, -50);
    std::u16string text;
    EXPECT_EQ(monitor->GetBssid(&text), WG_STATUS_SUCCESS);
    EXPECT_EQ(text, u"02:00:00:00:01:01");
    EXPECT_EQ(monitor->GetNetworkName(&text), WG_STATUS_SUCCESS);
    EXPECT_EQ(text, u"Home");
    EXPECT_EQ(monitor->GetChannel(&text), WG_STATUS_SUCCESS);
    EXPECT_EQ(text, u"6");
    EXPECT_EQ(monitor->GetFrequency(&text), WG_STATUS_SUCCESS);
    // Channel 6 lies at 2407 + 5 * 6 = 2437 MHz.
    EXPECT_EQ(text, u"2.437 GHz");
    EXPECT_EQ(monitor->GetSignalStrength(&text), WG_STATUS_SUCCESS);
    EXPECT_EQ(text, u"-50 dBm");
    int quality = 0;
    EXPECT_EQ(monitor->GetSignalQuality(&quality), WG_STATUS_SUCCESS);
    EXPECT_EQ(quality, 100);
    EXPECT_EQ(monitor->GetLinkStatus(&text), WG_STATUS_SUCCESS);
    EXPECT_EQ(text, u"Associated");

    // Paused, the monitor keeps its last sample; resumed, it sees the access point gone.
    ASSERT_EQ(monitor->PauseMonitoring(), WG_STATUS_SUCCESS);
    // The access point goes while no samples are taken, so the association still reported next can
    // only be the old sample's.
    ASSERT_TRUE(driver::test::LoseAccessPoint(kAdapterName, {0x02, 0, 0, 0, 0x01, 0x01}));
    EXPECT_TRUE(monitor->IsAssociated());
    ASSERT_EQ(monitor->ResumeMonitoring(), WG_STATUS_SUCCESS);
    NextSample(monitor);
    EXPECT_FALSE(monitor->IsAssociated());
    EXPECT_EQ(monitor->GetLinkStatus(&text), WG_STATUS_SUCCESS);
    EXPECT_EQ(text, u"Not Associated");

    WcAdapterDriver* driver = nullptr;
    ASSERT_EQ(adapter_->GetAdapterDriver(&driver, 0), WC_STATUS_SUCCESS);
    ASSERT_EQ(driver->SetRadioState(WC_RADIO_SW_DISABLED), WC_STATUS_SUCCESS);
    NextSample(monitor);
    EXPECT_EQ(monitor->GetRadioEnableStatus(&radio), WG_STATUS_SUCCESS);
    EXPECT_EQ(radio, WC_RADIO_SW_DISABLED);
    // GetAdapterMonitor handed the monitor to this test, which has to release it.
    monitor->Release();
}

TEST_F(Monitor, ZeroConfigurationFollowsTheServiceAndTheAdaptersFlag) {
    services_testing::InstallService(u"WZCSVC", SERVICE_RUNNING);
    WgZeroConfig zeroConfig(u"WZCSVC");
    // Starts at a value that IsEnabled never writes, so a 1 or a 0 below must come from the call.
    int enabled = -1;
    ASSERT_EQ(zeroConfig.IsEnabled(adapter_, &enabled), WG_STATUS_SUCCESS);
    EXPECT_EQ(enabled, 1);
    // The service keeps running, so the 0 read next is due to the adapter's flag alone.
    ASSERT_EQ(zeroConfig.SetEnabled(adapter_, 0), WG_STATUS_SUCCESS);
    ASSERT_EQ(zeroConfig.IsEnabled(adapter_, &enabled), WG_STATUS_SUCCESS);
    EXPECT_EQ(enabled, 0);
    // The flag is switched on again before the service stops, which leaves the stopped service as
    // the only reason for the final 0.
    ASSERT_EQ(zeroConfig.SetEnabled(adapter_, 1), WG_STATUS_SUCCESS);
    services_testing::InstallService(u"WZCSVC", SERVICE_STOPPED);
    ASSERT_EQ(zeroConfig.IsEnabled(adapter_, &enabled), WG_STATUS_SUCCESS);
    EXPECT_EQ(enabled, 0) << "a stopped service controls nothing";
}

TEST_F(Monitor, GroupsNamedByProfilesAreSynchronised) {
    WcProfileData data;
    ASSERT_EQ(WgHelper::GetProfileDefaults(&data), WG_STATUS_SUCCESS);
    EXPECT_EQ(data.name, u"New Profile");
    // The groups are named only in the profile; SynchronizeGroupsAndStore has to bring them into
    // the group list.
    data.credentials.groups = {u"Campus", u"Lab"};
    WcProfile* profile = nullptr;
    ASSERT_EQ(root_->GetProfileManager(0)->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
    // The profile must be stored before the groups are synchronised, as the call below is given
    // the group list and no profile.
    ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
    WcUtility* utility = root_->GetUtility(0);
    WcFastGroups* groups = nullptr;
    ASSERT_EQ(utility->GetFastGroups(&groups), WC_STATUS_SUCCESS);
    ASSERT_EQ(WgHelper::SynchronizeGroupsAndStore(groups), WG_STATUS_SUCCESS);
    // Hands the changed list back to the library; the next call fetches it afresh, so the checks
    // do not rest on the object just changed.
    ASSERT_EQ(utility->SetFastGroups(groups), WC_STATUS_SUCCESS);
    ASSERT_EQ(utility->GetFastGroups(&groups), WC_STATUS_SUCCESS);  // read back from the registry
    int count = 0;
    EXPECT_EQ(groups->GetGroupCount(&count), WC_STATUS_SUCCESS);
    EXPECT_EQ(count, 2);
    std::u16string name;
    // Index 1 is the second group, so this also checks that the profile's order, Campus then Lab,
    // is kept.
    EXPECT_EQ(groups->GetGroupName(1, &name), WC_STATUS_SUCCESS);
    EXPECT_EQ(name, u"Lab");
}

}  // namespace
}  // namespace guicore_test
