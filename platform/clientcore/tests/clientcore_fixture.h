// A process with the simulated driver and its radio, the client library loaded through its entry,
// and sinks that record what the library reports, for the tests to wait on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "clientcore/clientcore.h"
#include "driver/test_hooks.h"
#include "registry_testing/temp_registry.h"
#include "win32/device_io_driver.h"

namespace clientcore_test {

// This is the name of the wireless adapter in kConfig, spelled here a second time. The sinks
// record adapters by name and the waits compare that text, so the two spellings must stay the
// same.
inline const std::u16string kFirst = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
inline const std::u16string kSecond = u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// Home takes a key and is the stronger network at -50 dBm, while Cafe has none and is at -80 dBm.
// HomeProfile repeats Home's SSID and key, so a change here must be made there too.
inline const char* const kConfig =
    "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
    "description Wireless LAN Card\nmac 00:11:22:33:44:55\ndriver_id 0x17EC\n"
    "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n  privacy yes\n  key "
    "correct horse battery\n"
    "access_point 02:00:00:00:02:02\n  ssid Cafe\n  channel 36\n  rssi -80\n"
    "adapter {WIRED}\ndescription Wired Card\nmac 00:11:22:33:44:66\nwireless no\n";

// What the sinks saw: manager notifications and status events, with the adapter's name.
struct Seen {
    uint32_t flags = 0;  // manager notification, 0 for a status event
    // Stays 0 for a manager notification, as `data` does.
    uint32_t type = 0;
    uint32_t data = 0;
    std::u16string adapter;
    std::u16string extra = {};  // of a status event
    // All five fields count, so an event with an unexpected `extra` does not satisfy a wait for
    // one without it.
    bool operator==(const Seen&) const = default;
};

// One object serves as both kinds of sink and keeps a single record in order of arrival. The mutex
// lets callbacks come on another thread while the test waits or reads.
class RecordingSinks : public WcAdapterManagerSink, public WcAdapterStatusSink {
public:
    WcStatus OnNotify(uint32_t flags, WcAdapter* adapter) override {
        Record({flags, 0, 0, NameOf(adapter)});
        return 0;
    }
    void OnAdapterStatusEvent(WcAdapterStatusEvent event) override {
        Record({0, event.type, event.data, NameOf(event.adapter), event.extra});
    }
    // Waits until `seen` was recorded.
    bool WaitFor(const Seen& seen) {
        // The record is searched before the first sleep, so an event that came before the call
        // counts as well. Nothing is consumed: to wait for an equal event a second time, call
        // Clear first. After ten seconds without a match the result is false.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(seen_.begin(), seen_.end(), seen) != seen_.end();
        });
    }
    std::vector<Seen> All() {
        // Returns a copy made under the lock, which stays stable while further events arrive.
        const std::lock_guard lock(mutex_);
        return seen_;
    }
    void Clear() {
        const std::lock_guard lock(mutex_);
        seen_.clear();
    }

private:
    static std::u16string NameOf(WcAdapter* adapter) {
        std::u16string name;
        // A null adapter is recorded with an empty name.
        if (adapter != nullptr) {
            adapter->GetName(&name);
        }
        return name;
    }
    void Record(const Seen& seen) {
        {
            const std::lock_guard lock(mutex_);
            seen_.push_back(seen);
        }
        // Notified after the lock's scope has ended, so a woken waiter does not run into a mutex
        // still held here.
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
};

// Each test gets its own configuration file and its own load of the library. A derived fixture
// changes the configuration by overriding ConfigText and calls this SetUp before it uses the
// pointers below.
class ClientcoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the path, and each writes the file anew.
        config_ = std::filesystem::temp_directory_path() /
                  ("krl-clientcore-" + std::to_string(getpid()) + ".conf");
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the variable points to it.
        std::ofstream(config_) << ConfigText();
        setenv(win32::kDriverConfigVariable, config_.c_str(), 1);
        // The driver is stopped before the library is loaded, so that the test does not go on with
        // a driver from an earlier test.
        driver::test::Stop();
        root_ = WcLoadAPI2(WC_API_VERSION, nullptr);
        ASSERT_NE(root_, nullptr);
        adapters_ = root_->GetAdapterManager(0);
        profiles_ = root_->GetProfileManager(0);
        ASSERT_NE(adapters_, nullptr);
        ASSERT_NE(profiles_, nullptr);
    }

    void TearDown() override {
        // TearDown also runs after a failed SetUp, when root_ may still be null.
        if (root_ != nullptr) {
            root_->Release();
        }
        driver::test::Stop();
        std::filesystem::remove(config_);
    }

    // The driver's configuration the test runs with.
    virtual std::string ConfigText() const { return kConfig; }

    // The caller gives the adapter back with Release. On failure the test is marked as failed and
    // null is returned.
    WcAdapter* Adapter(int index) {
        WcAdapter* adapter = nullptr;
        EXPECT_EQ(adapters_->GetAdapter(index, &adapter), WC_STATUS_SUCCESS);
        return adapter;
    }

    // The name is a parameter so that a test can store several profiles for the same network.
    static WcProfileData HomeProfile(const std::u16string& name = u"Home profile") {
        WcProfileData data;
        data.name = name;
        data.ssids[0] = u"Home";
        data.authentication = WC_AUTH_WPA2PSK;
        data.encryption = WC_ENCRYPTION_AES;
        data.securityType = WC_SECURITY_PSK;
        data.key = u"correct horse battery";
        // The key has 21 characters of 8 bits each, 168 bits.
        data.keyBits = 21 * 8;
        data.keyFlags = {1, 1, 0};
        return data;
    }

    // The profile is created empty and then filled by SetData. Tests that only need it stored
    // ignore the pointer.
    WcProfile* Create(const WcProfileData& data) {
        WcProfile* profile = nullptr;
        EXPECT_EQ(profiles_->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
        EXPECT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
        return profile;
    }

    std::filesystem::path config_;
    Clientcore* root_ = nullptr;
    // Both managers come from root_, and TearDown releases root_ alone.
    WcAdapterManager* adapters_ = nullptr;
    WcProfileManager* profiles_ = nullptr;
};

}  // namespace clientcore_test
