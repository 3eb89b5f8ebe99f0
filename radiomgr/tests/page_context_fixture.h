// The pages' tests: the headless back end, the simulated driver with one wireless adapter near
// two access points, the real client library and its profile store, and a page context over
// them whose policies and client type a test sets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "driver/test_hooks.h"
#include "registry_testing/temp_registry.h"
#include "vn_page_context.h"
#include "win32/device_io_driver.h"
#include "window_testing/headless_fixture.h"

namespace radiomgr_test {

// Must be the same name as in the "adapter" line of kDriverConfig, since ClearStore builds the
// adapter's registry path from it.
inline const std::u16string kAdapterName = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Two networks with different needs: Home is protected and strong, Cafe has no key and is weak.
// The key of Home is repeated in PageTest::Profile, so the two must be changed together or joining
// Home fails.
inline const char* const kDriverConfig =
    "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
    "description Wireless LAN Card\nmac 00:11:22:33:44:55\ndriver_id 0x17EC\nht yes\n"
    "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n  privacy yes\n"
    "  key correct horse battery\n"
    "access_point 02:00:00:00:02:02\n  ssid Cafe\n  channel 36\n  rssi -80\n";

// The page context over the real client library: the first adapter, its driver, configuration
// and a running monitor. Policies start at their defaults.
class TestContext : public VnPageContext {
public:
    // Each object is obtained from the one before it: root, adapter, then driver, configuration
    // and monitor. A failed assertion returns from this method only, leaving the later pointers as
    // they were.
    void Open() {
        root_ = WcLoadAPI2(WC_API_VERSION, nullptr);
        ASSERT_NE(root_, nullptr);
        WcAdapterManager* adapters = root_->GetAdapterManager(0);
        ASSERT_NE(adapters, nullptr);
        ASSERT_EQ(adapters->GetAdapter(0, &adapter_), WC_STATUS_SUCCESS);
        ASSERT_EQ(adapter_->GetAdapterDriver(&driver_, 0), WC_STATUS_SUCCESS);
        ASSERT_EQ(adapter_->GetAdapterConfig(&config_, 0), WC_STATUS_SUCCESS);
        ASSERT_EQ(WgAdapterMonitorManager::GetAdapterMonitorManager()->GetAdapterMonitor(adapter_,
                                                                                         &monitor_),
                  WG_STATUS_SUCCESS);
        WgMonitorState state;
        state.SetRefreshInterval(10);
        monitor_->SetMonitorState(state);
        monitor_->StartMonitoring();
        // Waiting for the first sample here means that a page opened next finds the monitor
        // already filled.
        NextSample();
    }
    // Releases the monitor before the adapter it watches, and the root last. The null checks allow
    // for an Open that stopped halfway, and clearing the pointers keeps a second call from
    // releasing anything twice.
    void Close() {
        if (monitor_ != nullptr) {
            monitor_->Release();
        }
        if (adapter_ != nullptr) {
            adapter_->Release();
        }
        if (root_ != nullptr) {
            root_->Release();
        }
        monitor_ = nullptr;
        adapter_ = nullptr;
        root_ = nullptr;
    }
    // Waits for a sample of the radio taken after now.
    void NextSample() {
        if (monitor_ != nullptr) {
            uint64_t count = monitor_->GetSampleCount();
            ASSERT_TRUE(monitor_->WaitForSampleAfter(count, 10000));
        }
    }
    // Wakes the monitor and waits for the sample it takes.
    void SampleNow() {
        // The count is taken before the monitor is woken. Taken afterwards, it could already
        // include the new sample, and the wait would then be for one more.
        uint64_t count = monitor_->GetSampleCount();
        monitor_->ResumeMonitoring();
        ASSERT_TRUE(monitor_->WaitForSampleAfter(count, 10000));
    }
    // No adapter: the library objects of the adapter are gone.
    void DropAdapter() { adapter_gone_ = true; }
    // Back to the defaults between the cases of a test: the adapter back, its radio on.
    void Reset() {
        // Needs a successful Open, because the driver is asked directly. The profile store is not
        // touched; PageTest::NextCase clears it separately.
        adapter_gone_ = false;
        policies.clear();
        vendor = client_type = 0;
        extended = true;
        no_monitor = false;
        compatibility = 0;
        network_request = {};
        trace.clear();
        cleared.clear();
        int32_t radio = WC_RADIO_ON;
        // The radio belongs to the simulated driver, so it would stay off for the next case. A new
        // sample is awaited only when it was switched, so that the monitor does not go on
        // reporting the old state.
        if (driver_->GetRadioState(&radio) == WC_STATUS_SUCCESS && radio != WC_RADIO_ON) {
            driver_->SetRadioState(WC_RADIO_ON);
            NextSample();
        }
    }

    Clientcore* Root() override { return root_; }
    // Does not depend on the adapter: after DropAdapter the stored profiles can still be listed
    // and edited.
    WcProfileManager* ProfileManager() override {
        return root_ != nullptr ? root_->GetProfileManager(0) : nullptr;
    }
    WcUtility* Utility() override { return root_ != nullptr ? root_->GetUtility(0) : nullptr; }
    // DropAdapter only hides the adapter, its driver and its configuration from the pages. The
    // pointers are kept, so Reset can bring them back and Close can release them.
    WcAdapter* Adapter() override { return adapter_gone_ ? nullptr : adapter_; }
    WcAdapterDriver* Driver() override { return adapter_gone_ ? nullptr : driver_; }
    WcAdapterConfig* Config() override { return adapter_gone_ ? nullptr : config_; }
    WgAdapterMonitor* Monitor() override {
        // `no_monitor` takes away the monitor alone, for the case of an adapter that is present
        // but not watched.
        return adapter_gone_ || no_monitor ? nullptr : monitor_;
    }

    DWORD GetPolicy(int index) override {
        // A value set by the test wins, even 0. Without one, policies up to 6 and the automatic
        // PAC setting answer 1 and the others 0: policy 3 is 1 until a test stores policies[3] =
        // 0.
        auto found = policies.find(index);
        if (found != policies.end()) {
            return found->second;
        }
        return index <= 6 || index == VN_POLICY_ALLOW_MODIFY_AUTO_PAC_SETTING ? 1 : 0;
    }
    DWORD GetVendor() override { return vendor; }
    DWORD GetActiveSuppType() override { return client_type; }
    DWORD SetDisableOnLAN(DWORD value) override {
        // Stored in the same map that GetPolicy reads, so the change is visible to the page at its
        // next question.
        return policies[VN_POLICY_DISABLE_ON_LAN] = value;
    }

    BOOL GetActiveProfileName(std::u16string* name) override {
        // Cleared first, so the caller gets an empty name when there is no adapter or no active
        // profile.
        name->clear();
        return Config() != nullptr && config_->GetActiveProfileName(name) == WC_STATUS_SUCCESS;
    }
    BOOL GetActiveProfile(WcProfile** profile) override {
        *profile = nullptr;
        std::u16string name;
        // The configuration knows the active profile by name only, so the name is looked up in the
        // store. A name whose profile has been deleted gives FALSE and a null pointer.
        return GetActiveProfileName(&name) && ProfileManager() != nullptr &&
               ProfileManager()->GetProfileByName(profile, name) == WC_STATUS_SUCCESS &&
               *profile != nullptr;
    }
    BOOL SetActiveProfile(WcProfile* profile, int mode) override {
        return Config() != nullptr && profile != nullptr &&
               config_->SetActiveProfile(profile, mode) == WC_STATUS_SUCCESS;
    }
    BOOL ClearCachedCredentials(WcProfile* profile) override {
        // Recorded before the call, so the request shows up in `cleared` even without an adapter
        // or when the library refuses it.
        cleared.push_back(profile);
        return Config() != nullptr && config_->ClearCachedCredentials(profile) == WC_STATUS_SUCCESS;
    }
    BOOL GetIPAddress(std::u16string* text) override {
        WcIpInfo* info = nullptr;
        WuIp6Address address;
        // Without an adapter or its address information, `text` is left as it was. Once the
        // information object is obtained it is released here, whether or not the address could be
        // read.
        if (Adapter() == nullptr || adapter_->GetIpInfo(&info) != WC_STATUS_SUCCESS) {
            return FALSE;
        }
        bool read = info->GetIPAddress(&address) == WC_STATUS_SUCCESS;
        info->Release();
        *text = address.ToString();
        return read;
    }
    BOOL GetCountry(std::u16string* country) override {
        return Driver() != nullptr && driver_->GetCountry(country) == WC_STATUS_SUCCESS;
    }
    BOOL GetRadioState(int32_t* state) override {
        return Driver() != nullptr && driver_->GetRadioState(state) == WC_STATUS_SUCCESS;
    }
    BOOL GetAuthAlgorithm(uint32_t* algorithm) override {
        return Driver() != nullptr && driver_->GetAuthAlgorithm(algorithm) == WC_STATUS_SUCCESS;
    }
    BOOL GetDeviceInfo(WcDeviceInfo* info) override {
        return Driver() != nullptr && driver_->GetDeviceInfo(info) == WC_STATUS_SUCCESS;
    }
    BOOL SignalStrength(int32_t rssi, uint32_t* level) override {
        if (Driver() == nullptr) {
            return FALSE;
        }
        *level = driver_->SignalStrength(rssi);
        return TRUE;
    }
    BOOL GetQosSupport() override {
        // The status itself is the answer: success means supported.
        return Driver() != nullptr && driver_->GetQosSupport() == WC_STATUS_SUCCESS;
    }
    BOOL IsDriverUp() override { return Adapter() != nullptr && Driver() != nullptr; }
    // Finds the active profile's position by walking the store and comparing pointers, which
    // relies on the store answering the same object by name and in the walk. With Home and Cafe
    // stored in that order and Cafe active the result is 1; with none active it is -1.
    int GetActiveProfileIndex() override {
        WcProfile* active = nullptr;
        if (ProfileManager() == nullptr || !GetActiveProfile(&active)) {
            return -1;
        }
        WcProfile* profile = nullptr;
        WcStatus status = ProfileManager()->GetFirstProfile(&profile);
        for (int index = 0; status == WC_STATUS_SUCCESS; ++index) {
            if (profile == active) {
                return index;
            }
            status = ProfileManager()->GetNextProfile(&profile);
        }
        return -1;
    }
    int IsAdapterNotReady() override {
        // Starts at a value other than 0, and 0 is the only reading that counts as ready. A
        // missing monitor or a failed query therefore answers 1.
        int radio = -1;
        return Monitor() == nullptr ||
                       monitor_->GetRadioEnableStatus(&radio) != WG_STATUS_SUCCESS || radio != 0
                   ? 1
                   : 0;
    }
    BOOL HasExtendedCapability() override { return extended ? TRUE : FALSE; }
    int CheckProfileCompatibility(WcProfile* profile, WcAdapter* /*adapter*/) override {
        // A missing profile is told apart from the scripted result by -1.
        return profile == nullptr ? -1 : compatibility;
    }
    std::u16string GetCountryName(const std::u16string& code) override {
        return u"Name of " + code;
    }
    void TraceLine(const std::u16string& line) override { trace.push_back(line); }
    // No dialog is opened: the page gets the answer the test prepared, as if the user had made
    // that choice.
    void RunAvailableNetworks(VnNetworkRequest* request) override { *request = network_request; }

    // What a test sets.
    std::map<int, DWORD> policies;
    DWORD vendor = 0;
    DWORD client_type = 0;
    bool extended = true;
    bool no_monitor = false;
    int compatibility = 0;
    VnNetworkRequest network_request;
    // What the pages did.
    std::vector<std::u16string> trace;
    std::vector<WcProfile*> cleared;

private:
    Clientcore* root_ = nullptr;
    WcAdapter* adapter_ = nullptr;
    WcAdapterDriver* driver_ = nullptr;
    WcAdapterConfig* config_ = nullptr;
    WgAdapterMonitor* monitor_ = nullptr;
    bool adapter_gone_ = false;
};

// A sheet holding one page, shown headless; the profile store starts empty for each test.
class PageTest : public Headless {
protected:
    // The configuration file and the variable naming it are in place before the driver is stopped
    // and the context opened, so the driver starts again with this configuration rather than one
    // left by an earlier test. The store is cleared last because that needs the open context.
    void SetUp() override {
        Headless::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        config_file_ = std::filesystem::temp_directory_path() /
                       ("krl-radiomgr-" + std::to_string(getpid()) + ".conf");
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before the driver can read it.
        std::ofstream(config_file_) << kDriverConfig;
        setenv(win32::kDriverConfigVariable, config_file_.c_str(), 1);
        driver::test::Stop();
        context_.Open();
        ClearStore();
        folder_ = std::filesystem::temp_directory_path() /
                  ("krl-radiomgr-files-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    // Undoes SetUp from the top down: windows go first because their pages still use the context,
    // and the store is cleared while the library is still open. The files are removed only after
    // the driver has stopped.
    void TearDown() override {
        DestroyWindows();
        ClearStore();
        context_.Close();
        driver::test::Stop();
        std::filesystem::remove(config_file_);
        std::filesystem::remove_all(folder_);
        Headless::TearDown();
    }
    // The driver again with another configuration of the adapter (the same name and MAC).
    void RestartDriver(const std::string& config) {
        // Pages hold on to objects of the old context, so their windows must be gone before it is
        // closed. The store is not cleared by this method.
        DestroyWindows();
        context_.Close();
        driver::test::Stop();
        std::ofstream(config_file_) << config;
        context_.Open();
    }
    void DestroyWindows() {
        for (HWND window : KrlTopLevelWindows()) {
            DestroyWindow(window);
        }
        // The sheet object goes after its window, which would otherwise be left without the object
        // that handles its messages.
        sheet_.reset();
    }
    // Between the cases of a test: no windows, an empty store, the context's defaults.
    void NextCase() {
        DestroyWindows();
        ClearStore();
        context_.Reset();
        Ui().Reset();
    }
    void ClearStore() {
        WcProfileManager* profiles = context_.ProfileManager();
        if (profiles == nullptr) {
            return;
        }
        WcProfile* profile = nullptr;
        // Always takes the first profile again instead of walking on, because each deletion
        // changes the list being walked. The assertion inside also ends the loop: a profile that
        // cannot be deleted would be found first forever.
        while (profiles->GetFirstProfile(&profile) == WC_STATUS_SUCCESS && profile != nullptr) {
            ASSERT_EQ(profiles->DeleteProfile(profile), WC_STATUS_SUCCESS);
        }
        if (WcAdapterConfig* config = context_.Config()) {
            // These settings are kept with the adapter's configuration, not in the profiles, so
            // deleting the profiles does not reset them.
            config->SetAPSOrder(nullptr, 0);
            config->EnableAPS(0);
        }
        // The adapter's active profile is kept by name in the registry.
        WgRegKey key;
        // The value would outlast the deleted profile, and a new profile of the same name would
        // then count as active. It is removed through the registry, which works without an adapter
        // too.
        if (key.OpenKey(HKEY_LOCAL_MACHINE,
                        std::u16string(WC_ADAPTERS_PATH) + u"\\" + kAdapterName)) {
            key.DeleteValue(u"ActiveProfile");
        }
    }
    // Shows `page` in a sheet of its own.
    void Show(CPropertyPage& page) {
        // The sheet receives only the address of the page; the caller keeps owning it and must
        // keep it alive while the sheet is shown.
        sheet_ = std::make_unique<CPropertySheet>(u"Wireless Utility");
        sheet_->AddPage(&page);
        // Created modeless, so control returns to the test, which then delivers the messages
        // itself through Pump.
        ASSERT_TRUE(sheet_->Create(nullptr));
        sheet_->SetActivePage(0);
        ASSERT_NE(page.m_hWnd, nullptr);
    }
    // Joins `profile` and waits until the monitor has sampled the link.
    void Join(const WcProfileData& profile) {
        ASSERT_EQ(context_.Config()->SetActiveProfile(Store(profile), 0), WC_STATUS_SUCCESS);
        std::u16string network;
        // Gives the link up to 500 samples to come up. The first SSID of the profile must not be
        // empty, or the loop would end before a sample is looked at.
        for (int i = 0; i < 500 && network != profile.ssids[0]; ++i) {
            context_.NextSample();
            if (!context_.Monitor()->IsAssociated() ||
                context_.Monitor()->GetNetworkName(&network) != WG_STATUS_SUCCESS) {
                // A name read in an earlier round must not count once the link is down or the name
                // cannot be read.
                network.clear();
            }
        }
        ASSERT_EQ(network, profile.ssids[0]);
    }
    static WcProfileData Profile(const std::u16string& name, const std::u16string& ssid,
                                 uint32_t security = WC_SECURITY_NONE) {
        WcProfileData data;
        EXPECT_EQ(WgHelper::GetProfileDefaults(&data), WG_STATUS_SUCCESS);
        data.name = name;
        data.ssids[0] = ssid;
        data.securityType = security;
        // Home gets the settings that its access point needs, whatever `security` was passed. The
        // key has 21 characters, hence 21 * 8 = 168 bits.
        if (ssid == u"Home") {
            data.authentication = WC_AUTH_WPA2PSK;
            data.encryption = WC_ENCRYPTION_AES;
            data.securityType = WC_SECURITY_PSK;
            data.key = u"correct horse battery";
            data.keyBits = 21 * 8;
            data.keyFlags = {1, 1, 0};
        }
        return data;
    }
    // Adds a new profile on each call and does not look for one of the same name. The returned
    // pointer belongs to the store and is dead after ClearStore.
    WcProfile* Store(const WcProfileData& data) {
        WcProfile* profile = nullptr;
        EXPECT_EQ(context_.ProfileManager()->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
        EXPECT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
        return profile;
    }
    WcProfile* Find(const std::u16string& name) {
        WcProfile* profile = nullptr;
        return context_.ProfileManager()->GetProfileByName(&profile, name) == WC_STATUS_SUCCESS
                   ? profile
                   : nullptr;
    }
    // The names come in the order of the store's walk, so a test can check the order of the
    // profiles as well as their presence.
    std::vector<std::u16string> StoredNames() {
        std::vector<std::u16string> names;
        WcProfile* profile = nullptr;
        WcStatus status = context_.ProfileManager()->GetFirstProfile(&profile);
        while (status == WC_STATUS_SUCCESS && profile != nullptr) {
            std::u16string name;
            profile->GetName(&name);
            names.push_back(name);
            status = context_.ProfileManager()->GetNextProfile(&profile);
        }
        return names;
    }
    static std::u16string Text(CWnd& page, int id) {
        CString text;
        page.GetDlgItemText(id, text);
        return text.str();
    }
    // The control must exist on the page, as the pointer is used without a check.
    static bool Enabled(CWnd& page, int id) { return page.GetDlgItem(id)->IsWindowEnabled(); }
    static bool Visible(CWnd& page, int id) {
        return Record(::GetDlgItem(page.m_hWnd, id)).visible;
    }
    // The user clicks a control; its notification is handled before this returns.
    void Click(CWnd& page, int id) {
        KrlUserClicks(::GetDlgItem(page.m_hWnd, id));
        // Delivers what the click has posted, so a test can check the page's reaction on its next
        // line.
        Pump();
    }
    // Handles the posted messages; those posted to the sheet are kept in `to_sheet_`.
    void Pump() {
        MSG message{};
        // Runs until the queue is empty, which includes messages posted by the handlers it calls.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The plain sheet used here stands in for the utility's own, so messages from WM_APP
            // upwards are collected for the test to inspect. Lower ones, such as WM_COMMAND, reach
            // the sheet as usual.
            if (sheet_ != nullptr && message.hwnd == sheet_->m_hWnd && message.message >= WM_APP) {
                to_sheet_.push_back(message);
            } else {
                DispatchMessageW(&message);
            }
        }
    }
    // Filled by Pump in the order of posting. NextCase leaves it alone, so a test that counts
    // messages per case clears it itself.
    std::vector<MSG> to_sheet_;

    std::filesystem::path config_file_;
    std::filesystem::path folder_;  // an empty folder for the files a test writes
    // Declared before the sheet and so destroyed after it, which keeps the context alive for as
    // long as a sheet exists.
    TestContext context_;
    std::unique_ptr<CPropertySheet> sheet_;
};

}  // namespace radiomgr_test
