// A process with the simulated driver and its radio, for the adapter monitor's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "driver/test_hooks.h"
#include "guicore/guicore.h"
#include "registry_testing/temp_registry.h"
#include "win32/device_io_driver.h"

namespace guicore_test {

inline const std::u16string kAdapterName = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
inline const driver::MacAddress kHome{0x02, 0, 0, 0, 0x01, 0x01};

struct MonitorRelease {
    void operator()(WgAdapterMonitor* monitor) const { monitor->Release(); }
};
using MonitorPtr = std::unique_ptr<WgAdapterMonitor, MonitorRelease>;

class Monitor : public ::testing::Test {
protected:
    // The driver's configuration; the first adapter is adapter_.
    virtual std::string ConfigText() const {
        return "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\nmac 00:11:22:33:44:55\n"
               "driver_id 0x17EC\n"
               "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n";
    }
    void SetUp() override {
        config_ = std::filesystem::temp_directory_path() /
                  ("krl-guicore-" + std::to_string(getpid()) + ".conf");
        std::ofstream(config_) << ConfigText();
        setenv(win32::kDriverConfigVariable, config_.c_str(), 1);
        driver::test::Stop();
        root_ = WcLoadAPI2(WC_API_VERSION, nullptr);
        ASSERT_NE(root_, nullptr);
        adapter_ = Adapter(0);
        ASSERT_NE(adapter_, nullptr);
    }
    void TearDown() override {
        if (adapter_ != nullptr) {
            adapter_->Release();
        }
        if (root_ != nullptr) {
            root_->Release();
        }
        driver::test::Stop();
        std::filesystem::remove(config_);
    }
    // The manager's adapter at `index` (the caller releases it), null when there is none.
    WcAdapter* Adapter(int index) {
        WcAdapter* adapter = nullptr;
        return root_->GetAdapterManager(0)->GetAdapter(index, &adapter) == WC_STATUS_SUCCESS
                   ? adapter
                   : nullptr;
    }
    // Activates, on `adapter`, a profile named after the open network `ssid` (created the first
    // time).
    void Join(WcAdapter* adapter, const std::u16string& ssid) {
        WcProfileManager* profiles = root_->GetProfileManager(0);
        WcProfile* profile = nullptr;
        if (profiles->GetProfileByName(&profile, ssid) != WC_STATUS_SUCCESS) {
            WcProfileData data;
            ASSERT_EQ(WgHelper::GetProfileDefaults(&data), WG_STATUS_SUCCESS);
            data.name = ssid;
            data.ssids[0] = ssid;
            ASSERT_EQ(profiles->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
            ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
        }
        WcAdapterConfig* config = nullptr;
        ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
        ASSERT_EQ(config->SetActiveProfile(profile, 0), WC_STATUS_SUCCESS);
    }
    // A new monitor of `adapter`, not started; null (and a failure) when there is none.
    static MonitorPtr NewMonitor(WcAdapter* adapter) {
        WgAdapterMonitor* monitor = nullptr;
        EXPECT_EQ(WgAdapterMonitorManager::GetAdapterMonitorManager()->GetAdapterMonitor(adapter,
                                                                                         &monitor),
                  WG_STATUS_SUCCESS);
        return MonitorPtr(monitor);
    }
    // A started monitor of `adapter` sampling every 20 ms.
    static MonitorPtr StartMonitor(WcAdapter* adapter) {
        MonitorPtr monitor = NewMonitor(adapter);
        if (monitor == nullptr) {
            return nullptr;
        }
        WgMonitorState state;
        state.SetRefreshInterval(20);
        monitor->SetMonitorState(state);
        EXPECT_EQ(monitor->StartMonitoring(), WG_STATUS_SUCCESS);
        return monitor;
    }
    // Waits for a sample taken after now.
    static void NextSample(WgAdapterMonitor* monitor) {
        ASSERT_TRUE(monitor->WaitForSampleAfter(monitor->GetSampleCount() + 1, 5000));
    }

    std::filesystem::path config_;
    Clientcore* root_ = nullptr;
    WcAdapter* adapter_ = nullptr;
};

}  // namespace guicore_test
