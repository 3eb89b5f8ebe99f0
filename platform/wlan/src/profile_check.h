// The check of a WLAN profile document before the service stores it: well-formed XML 1.0, the
// root WLANProfile in the version 1 namespace, and the elements a profile needs.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace wlan {

// Documents longer than this are refused unread.
constexpr size_t kMaxProfileUnits = 64 * 1024;
// A profile name holds at most this many UTF-8 bytes (its file name is their hexadecimal form).
constexpr size_t kMaxProfileNameBytes = 120;

struct ProfileCheck {
    DWORD reason;         // WLAN_REASON_CODE_SUCCESS, or why the document is refused
    std::u16string name;  // the profile's name, when accepted
    std::string utf8;     // the document in UTF-8, when accepted
};

ProfileCheck CheckProfile(std::u16string_view document);

}  // namespace wlan
