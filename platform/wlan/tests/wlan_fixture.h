// A driver with two wireless adapters (the second with automatic configuration off) and one wired
// adapter, and an open client handle of the service.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win32/errors.h"
#include "wlan/test_hooks.h"
#include "wlan/wlanapi.h"
#include "wlan_testing/wlan_environment.h"

inline constexpr GUID kFirst = MakeGuid("6B29FC40-CA47-1067-B31D-00DD010662DA");
inline constexpr GUID kSecond = MakeGuid("0B5E7A21-7C3D-4E8F-9A1B-2C3D4E5F6071");
inline constexpr GUID kWired = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
// The same GUID as kFirst in the driver's spelling, with braces; the driver's own functions take
// this form. Change the two together, along with kDriverConfig.
inline constexpr char16_t kFirstName[] = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// The wired adapter stands between the wireless ones, so a correct list has to skip it and still
// keep the order. The first adapter has no autoconf line, and the tests expect it to be on.
inline constexpr char kDriverConfig[] =
    "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
    "description Wireless LAN Card\nmac 00:11:22:33:44:55\n"
    "adapter {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\n"
    "description Wired Card\nmac 00:11:22:33:44:66\nwireless no\n"
    "adapter {0B5E7A21-7C3D-4E8F-9A1B-2C3D4E5F6071}\n"
    "description Second Wireless\nmac 00:11:22:33:44:77\nautoconf no\n";

class WlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writing the configuration also stops the driver, so adapters a former test disabled come
        // back.
        WlanEnvironment::WriteDriverConfig(kDriverConfig);
        wlan::test::Reset();
        DWORD negotiated = 0;
        ASSERT_EQ(WlanOpenHandle(2, nullptr, &negotiated, &handle_), ERROR_SUCCESS);
        EXPECT_EQ(negotiated, 2u);
    }
    void TearDown() override { EXPECT_EQ(WlanCloseHandle(handle_, nullptr), ERROR_SUCCESS); }

    // Always for kFirst. Overwriting is the default because stored profiles outlive a test: the
    // store folder is removed only when the program ends.
    DWORD SetProfile(const std::u16string& document, DWORD* reason, BOOL overwrite = TRUE) {
        return WlanSetProfile(handle_, &kFirst, 0, document.c_str(), nullptr, overwrite, nullptr,
                              reason);
    }

    HANDLE handle_ = nullptr;
};
