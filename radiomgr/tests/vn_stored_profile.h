// Test support: a profile stored through the client library, from guicore's defaults with a
// name and a first SSID.
#pragma once

#include <gtest/gtest.h>

#include "guicore/guicore.h"

namespace vn_testing {

inline WcProfile* StoreProfile(WcProfileManager* profiles, const std::u16string& name,
                               const std::u16string& ssid) {
    WcProfileData data;
    WgHelper::GetProfileDefaults(&data);
    data.name = name;
    data.ssids[0] = ssid;
    WcProfile* profile = nullptr;
    EXPECT_EQ(profiles->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
    EXPECT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
    return profile;
}

}  // namespace vn_testing
