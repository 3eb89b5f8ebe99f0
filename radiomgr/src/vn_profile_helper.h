// VnProfileHelper: the profile checks and look-ups several windows of the utility share: whether a
// stored profile fits the current adapter, a profile by network name and type, and a country's
// name for its code. It holds only the client library's objects it asks; callers create it on the
// stack.
#pragma once

#include <cstdint>

#include "clientcore/clientcore.h"
#include "window/cstring.h"

class VnProfileHelper {
public:
    // Results of CheckProfileCompatibility.
    static constexpr int kNoProfile = -1;
    static constexpr int kFits = 0;
    static constexpr int kSecurityNotSupported = 1;  // asked with string 143
    static constexpr int kModeNotSupported = 2;      // asked with string 144

    // The process's utility and profile manager; either may be null.
    VnProfileHelper(WcUtility* utility, WcProfileManager* profiles)
        : utility_(utility), profiles_(profiles) {}
    virtual ~VnProfileHelper() = default;

    // Whether `profile` fits `adapter`: its wireless modes against the adapter's bands, an ad hoc
    // profile's modes against the ad hoc capability, and a passphrase against the driver's
    // security support. A check that cannot be made counts as fitting.
    int CheckProfileCompatibility(WcProfile* profile, WcAdapter* adapter) const;
    // 1 with the first profile of network type `type` one of whose three SSIDs is `ssid` (exactly);
    // 0 otherwise, also without an out place.
    int FindProfileBySsid(WcProfile** profile, const std::u16string& ssid, uint32_t type) const;
    // The name of a two-letter country code (a string of the resource chain), or the code itself
    // when it is not in the table.
    CString GetCountryName(const CString& code) const;

private:
    WcUtility* utility_;
    WcProfileManager* profiles_;
};
