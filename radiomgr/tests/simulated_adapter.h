// Test support for the utility's dialogs: the simulated driver with one wireless adapter whose
// radio the test scripts, and the client library over it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "clientcore/clientcore.h"
#include "driver/test_hooks.h"
#include "guicore/guicore.h"
#include "registry_testing/temp_registry.h"
#include "win32/device_io_driver.h"

// Start writes the same GUID out again in the file's adapter line, so the two must change together
// for lookups by this name to find the adapter.
inline const std::u16string kTestAdapterName = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

class SimulatedAdapter {
public:
    // `radio`: configuration lines after the adapter's own (access points, ...).
    void Start(const std::string& radio) {
        // The process id keeps test processes that run side by side from overwriting each other's
        // file.
        config_ = std::filesystem::temp_directory_path() /
                  ("krl-radiomgr-" + std::to_string(getpid()) + ".conf");
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before the variable points the driver to it.
        std::ofstream(config_) << "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
                                  "description Wireless LAN Card\nmac 00:11:22:33:44:55\n"
                                  "driver_id 0x17EC\n"
                               << radio;
        setenv(win32::kDriverConfigVariable, config_.c_str(), 1);
        driver::test::Stop();
        WgApi* api = WgLoadAPI(0);
        // A failed ASSERT leaves only Start, not the calling test; whatever was not obtained stays
        // null, and Stop skips it.
        ASSERT_NE(api, nullptr);
        api->Initialize();
        root_ = WcLoadAPI2(WC_API_VERSION, nullptr);
        ASSERT_NE(root_, nullptr);
        ASSERT_EQ(root_->GetAdapterManager(0)->GetAdapter(0, &adapter_), WC_STATUS_SUCCESS);
    }
    void Stop() {
        // Releases in the reverse order of Start, and nulls each pointer so that a second Stop
        // releases nothing twice.
        if (adapter_ != nullptr) {
            adapter_->Release();
            adapter_ = nullptr;
        }
        if (root_ != nullptr) {
            root_->Release();
            root_ = nullptr;
        }
        driver::test::Stop();
        std::filesystem::remove(config_);
    }
    Clientcore* Root() const { return root_; }
    WcAdapter* Adapter() const { return adapter_; }

private:
    std::filesystem::path config_;
    Clientcore* root_ = nullptr;
    WcAdapter* adapter_ = nullptr;
};
