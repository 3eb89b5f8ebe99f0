// A temporary profile store and driver configuration for a test program: the environment points
// KRL_WLAN_STORE at a new temporary folder and KRL_DRIVER_CONFIG at a file in it before the first
// test runs, and removes the folder when the program ends. WriteDriverConfig replaces the
// configuration and stops the running driver, so the next use starts it from the new text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/test_hooks.h"
#include "win32/device_io_driver.h"

class WlanEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/krl-wlan-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder() = pattern;
        setenv("KRL_WLAN_STORE", (Folder() + "/store").c_str(), 1);
        setenv(win32::kDriverConfigVariable, (Folder() + "/driver.conf").c_str(), 1);
    }
    void TearDown() override {
        driver::test::Stop();
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    }

    static std::string StoreRoot() { return Folder() + "/store"; }
    static void WriteDriverConfig(const std::string& text) {
        std::ofstream(Folder() + "/driver.conf") << text;
        driver::test::Stop();
    }

private:
    static std::string& Folder() {
        static std::string folder;
        return folder;
    }
};

inline ::testing::Environment* const kWlanEnvironment =
    ::testing::AddGlobalTestEnvironment(new WlanEnvironment);
