#include "vn_profile_helper.h"

#include <array>
#include <string_view>

#include "vn_profile_walk.h"

namespace {

// The country codes in the order of their string ids: 2417 plus the position up to J5, 2460 (the
// name of JP) for J6 to J9, and 2417 plus the position minus 4 after J9.
constexpr std::array<std::u16string_view, 103> kCountryCodes = {
    u"AL", u"DZ", u"AR", u"AM", u"AU", u"AT", u"AZ", u"BH", u"BY", u"BE", u"BZ", u"BO", u"BR",
    u"BN", u"BG", u"CA", u"CL", u"CN", u"CO", u"CR", u"HR", u"CY", u"CZ", u"DK", u"DO", u"EC",
    u"EG", u"EE", u"FI", u"FR", u"GE", u"DE", u"GR", u"GT", u"HK", u"HU", u"IS", u"IN", u"ID",
    u"IR", u"IE", u"IL", u"IT", u"JP", u"J1", u"J2", u"J3", u"J4", u"J5", u"J6", u"J7", u"J8",
    u"J9", u"JO", u"KZ", u"KP", u"KR", u"K2", u"KW", u"LV", u"LB", u"LI", u"LT", u"LU", u"MO",
    u"MK", u"MY", u"MX", u"MC", u"MA", u"NL", u"NZ", u"NO", u"OM", u"PK", u"PA", u"PE", u"PH",
    u"PL", u"PT", u"PR", u"QA", u"RO", u"RU", u"SA", u"SG", u"SK", u"SL", u"ZA", u"ES", u"SE",
    u"CH", u"SY", u"TW", u"TH", u"TR", u"UA", u"AE", u"GB", u"US", u"UY", u"VE", u"VN"};
constexpr UINT kFirstCountryString = 2417;
constexpr UINT kJapanString = 2460;
constexpr size_t kFirstJ6 = 49;
constexpr size_t kAfterJ9 = 53;

UINT CountryStringId(size_t index) {
    if (index < kFirstJ6) {
        return kFirstCountryString + static_cast<UINT>(index);
    }
    if (index < kAfterJ9) {
        return kJapanString;
    }
    return kFirstCountryString + static_cast<UINT>(index) - 4;
}

}  // namespace

int VnProfileHelper::CheckProfileCompatibility(WcProfile* profile, WcAdapter* adapter) const {
    if (profile == nullptr) {
        return kNoProfile;
    }
    WcCapabilities capabilities{};
    WcProfileData data;
    if (utility_ == nullptr ||
        utility_->GetCapabilities(adapter, &capabilities) != WC_STATUS_SUCCESS ||
        profile->GetData(&data) != WC_STATUS_SUCCESS) {
        return kFits;
    }
    int result = (capabilities.bands & data.wirelessModes) == 0 ? kModeNotSupported : kFits;
    if (data.networkType == 0 && (data.adHocModes & ~capabilities.ht) != 0) {
        result = kModeNotSupported;
    }
    if (utility_->SupportsProfileSecurity(capabilities.capabilityFlags) == 0 &&
        data.keyFlags[1] == 1) {
        result = kSecurityNotSupported;
    }
    return result;
}

int VnProfileHelper::FindProfileBySsid(WcProfile** profile, const std::u16string& ssid,
                                       uint32_t type) const {
    if (profile == nullptr) {
        return 0;
    }
    *profile = nullptr;
    // Unused SSID slots are empty: an empty name finds nothing.
    if (ssid.empty()) {
        return 0;
    }
    VnForEachProfile(profiles_, [&](WcProfile* each) {
        WcProfileData data;
        if (each->GetData(&data) != WC_STATUS_SUCCESS || data.networkType != type) {
            return true;
        }
        for (const std::u16string& each_ssid : data.ssids) {
            if (each_ssid == ssid) {
                *profile = each;
                return false;
            }
        }
        return true;
    });
    return *profile != nullptr ? 1 : 0;
}

CString VnProfileHelper::GetCountryName(const CString& code) const {
    // Only a whole entry matches: a part of a code, or a text reaching over the separators of a
    // joined list, names no country.
    for (size_t index = 0; index < kCountryCodes.size(); ++index) {
        if (kCountryCodes[index] == std::u16string_view(code.str())) {
            CString name;
            if (name.LoadString(CountryStringId(index))) {
                return name;
            }
            break;
        }
    }
    return code;
}
