// Test support for the utility's tests: a process of its own per test (runtime, state and
// registry folders under a temporary folder, so named events, the window directory and the trace
// file are the test's), the simulated driver with two adapters, and helpers to read the trace
// file and set registry values.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "guicore/guicore.h"
#include "win32/device_io_driver.h"

namespace vn_testing {

// The adapters of the simulated driver's configuration.
inline constexpr char16_t kFirstAdapter[] = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
inline constexpr char16_t kSecondAdapter[] = u"{7C30FD51-DB58-2178-C42E-11EE121773EB}";

// Before the first test: a temporary folder holding the registry database, the runtime folder,
// the state folder and the driver's configuration (two adapters, two access points in reach).
class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/krl-radiomgr-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("VN_TEST_FOLDER", folder_.c_str(), 1);  // children of the test find it
        for (const char* sub : {"/run", "/state"}) {
            ASSERT_EQ(mkdir((folder_ + sub).c_str(), 0700), 0);
        }
        setenv("KRL_REGISTRY_DB", (folder_ + "/registry.db").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
        setenv("XDG_STATE_HOME", (folder_ + "/state").c_str(), 1);
        setenv("LANG", "C", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        const std::string config = folder_ + "/driver.conf";
        std::ofstream(config) << "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
                                 "description Wireless LAN Card\n"
                                 "mac 00:11:22:33:44:55\n"
                                 "driver_id 0x17EC\n"
                                 "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n"
                                 "  rssi -50\n"
                                 "adapter {7C30FD51-DB58-2178-C42E-11EE121773EB}\n"
                                 "description Second Card\n"
                                 "mac 00:11:22:33:44:66\n"
                                 "driver_id 0x17EC\n"
                                 "access_point 02:00:00:00:01:02\n  ssid Office\n  channel 11\n"
                                 "  rssi -60\n";
        setenv(win32::kDriverConfigVariable, config.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    static std::string Folder() {
        const char* inherited = getenv("VN_TEST_FOLDER");
        return folder_.empty() && inherited != nullptr ? inherited : folder_;
    }

private:
    static inline std::string folder_;
};

inline ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new Environment);

inline std::string TraceFile() {
    return Environment::Folder() + "/state/krl/radiomgr/Tqz.txt";
}

inline std::string ReadTrace() {
    std::ifstream file(TraceFile());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void SetDword(HKEY root, const std::u16string& path, const std::u16string& name,
                     DWORD value) {
    WgRegKey key;
    ASSERT_TRUE(key.CreateKey(root, path));
    ASSERT_TRUE(key.SetValue(name, value));
}

// File tracing on: DebugMode 1 under the utility's settings key.
inline void TraceToFile() {
    SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Veltrix\\Tqz\\Settings\\", u"DebugMode", 1);
}

}  // namespace vn_testing
