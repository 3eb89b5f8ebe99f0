// The profiles of each interface as files: <root>/Interfaces/{GUID}/<hex>.xml, where <hex> is the
// upper-case hexadecimal form of the profile name's UTF-8 bytes, so that no name reaches the file
// system as a path. The root is $KRL_WLAN_STORE, else $XDG_DATA_HOME/krl/wlan, else
// ~/.local/share/krl/wlan. Profiles hold keys: the folders are made owner-only (0700) and each file
// is written owner-only (0600) into a new file that replaces the old one by rename.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "com/guid.h"

namespace wlan {

std::string ProfileFolderPath(const GUID& interface_guid);

// ERROR_SUCCESS; ERROR_ALREADY_EXISTS when the profile exists and `overwrite` is false;
// ERROR_ACCESS_DENIED when the folder or file cannot be made or written.
DWORD SaveProfile(const GUID& interface_guid, std::u16string_view name, std::string_view utf8,
                  bool overwrite);
// The stored document in UTF-8, or none.
std::optional<std::string> LoadProfile(const GUID& interface_guid, std::u16string_view name);

}  // namespace wlan
