/*
 * Turns a reason code into its English text by searching a fixed table.
 */
#include "reason_codes.h"

#include "wlan/wlanapi.h"

namespace wlan {

namespace {

struct ReasonEntry {
    DWORD reason;
    const WCHAR* text;
};

// Each code that CheckProfile can answer has an entry here; a new one needs its text added, or
// ReasonText finds nothing for it.
constexpr ReasonEntry kReasons[] = {
    {WLAN_REASON_CODE_SUCCESS, u"The operation succeeded."},
    {WLAN_REASON_CODE_UNKNOWN, u"An unknown error occurred."},
    {WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA,
     u"The profile is not a well-formed XML 1.0 document with one WLANProfile element."},
    {WLAN_REASON_CODE_INVALID_PROFILE_NAME,
     u"The profile name is missing or longer than the service allows."},
    {WLAN_REASON_CODE_MSM_SECURITY_MISSING, u"The profile has no MSM security settings."},
    {WLAN_REASON_CODE_SECURITY_MISSING,
     u"The profile's authentication, encryption or shared key settings are incomplete."},
    {WLAN_REASON_CODE_INVALID_BSS_TYPE, u"The profile's connection type is not ESS or IBSS."},
    {WLAN_REASON_CODE_PROFILE_NOT_COMPATIBLE,
     u"The profile is not of the WLAN profile schema, version 1 (namespace or version)."},
    {WLAN_REASON_CODE_PROFILE_SSID_INVALID, u"The profile's SSID is missing or invalid."},
};

}  // namespace

// Gives null for a code without an entry, such as WLAN_REASON_CODE_PROFILE_BASE itself, so callers
// must test the result. The text is a string literal: it stays valid and must not be freed.
const WCHAR* ReasonText(DWORD reason) {
    for (const ReasonEntry& entry : kReasons) {
        if (entry.reason == reason)
            return entry.text;
    }
    return nullptr;
}

}  // namespace wlan
