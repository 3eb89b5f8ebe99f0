/*
 * Picks the user's language, loads the library that belongs to it, and offers small conversions
 * and profile helpers. An id such as DetectLanguage returns names the folder in which
 * LoadLocaleDependentDll looks, and the loaded libraries are kept in one map that all callers
 * share under its mutex. The profile functions load clientcore for the length of the call, release
 * it before they return, and fail when it cannot be loaded. The functions that name a value give
 * "Unknown" for one they do not know.
 */
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "guicore/guicore.h"
#include "win32/text.h"

namespace {

struct Language {
    std::string_view locale;  // language, or language and territory
    uint16_t id;
};
// The first match wins, so entries with a territory must stand before their bare language. If "zh"
// came before "zh_TW", it would accept that locale too and give 0x0804 instead of 0x0404.
constexpr Language kLanguages[] = {
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh", 0x0804}, {"pt_BR", 0x0416}, {"pt", 0x0816},
    {"en_GB", 0x0809}, {"en", 0x0409},    {"de", 0x0407}, {"fr", 0x040C},    {"es", 0x0C0A},
    {"it", 0x0410},    {"ja", 0x0411},    {"ko", 0x0412}, {"nl", 0x0413},    {"ru", 0x0419},
    {"sv", 0x041D},    {"pl", 0x0415},    {"da", 0x0406}, {"fi", 0x040B},    {"nb", 0x0414},
    {"cs", 0x0405},    {"hu", 0x040E},    {"tr", 0x041F}, {"el", 0x0408},
};
constexpr uint16_t kDefaultLanguage = 0x0409;

// The loaded language modules by path; they stay loaded.
struct LoadedModules {
    std::mutex mutex;
    std::map<std::string, HMODULE> modules;  // guarded by mutex
};

// The static is built on the first call, and only once even if several threads arrive together.
LoadedModules& Modules() {
    static LoadedModules modules;
    return modules;
}

}  // namespace

uint16_t WgHelper::DetectLanguage() {
    const char* locale = nullptr;
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. An empty variable counts as unset and the
    // search goes on.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = getenv(variable);
        if (locale != nullptr && *locale != '\0') {
            break;
        }
    }
    // Null only when LANG, the last one tried, is unset. An empty LANG goes on to the table,
    // matches nothing and ends in the same default.
    if (locale == nullptr) {
        return kDefaultLanguage;
    }
    const std::string_view text(locale);
    for (const Language& language : kLanguages) {
        // The entry must be the whole text or be followed by a territory, code set or modifier:
        // "de_AT.UTF-8" matches "de" and gives 0x0407, while "C" matches nothing. The size is
        // compared first, so the character after the entry is read only when there is one.
        if (text.starts_with(language.locale) &&
            (text.size() == language.locale.size() ||
             std::string_view("_.@").find(text[language.locale.size()]) !=
                 std::string_view::npos)) {
            return language.id;
        }
    }
    return kDefaultLanguage;
}

HMODULE WgHelper::LoadLocaleDependentDll(uint16_t language, const std::u16string& baseName,
                                         const std::u16string& folder) {
    // The id becomes four hex digits, so language 0x0407 is looked for in the subfolder "0407".
    const std::string path =
        Utf16ToUtf8(folder + u"/" + FormatWide(u"%04X", language) + u"/" + baseName);
    LoadedModules& modules = Modules();
    // Held across dlopen as well, so two threads asking for the same path do not both load it.
    const std::lock_guard lock(modules.mutex);
    const auto loaded = modules.modules.find(path);
    if (loaded != modules.modules.end()) {
        return loaded->second;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    link_map* map = nullptr;
    if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        // A failure is not remembered, so the next call for this path tries again.
        return nullptr;
    }
    // A module is named by an address inside it: its load base, where its ELF header lies.
    HMODULE module = reinterpret_cast<HMODULE>(map->l_addr);
    modules.modules.emplace(path, module);
    return module;
}

// Writes two digits a byte and a closing null: the bytes 0A FF need a room of 5, become "0AFF" and
// give 4. A refused call gives 0 and writes nothing, while a count of 0 also gives 0 but writes an
// empty string.
int WgHelper::Bin2Hex(const BYTE* bytes, size_t count, char* text, size_t room) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    if (text == nullptr || (bytes == nullptr && count != 0) || room < count * 2 + 1) {
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        text[i * 2] = kDigits[bytes[i] >> 4];
        text[i * 2 + 1] = kDigits[bytes[i] & 0x0F];
    }
    text[count * 2] = '\0';
    return static_cast<int>(count * 2);
}

WgStatus WgHelper::GetProfileDefaults(WcProfileData* data) {
    Clientcore* root = data != nullptr ? WcLoadAPI2(WC_API_VERSION, nullptr) : nullptr;
    if (root == nullptr) {
        return WG_STATUS_FAILURE;
    }
    WcProfileManager* profiles = root->GetProfileManager(0);
    const bool filled =
        profiles != nullptr && profiles->GetDefaultProfileData(data) == WC_STATUS_SUCCESS;
    root->Release();
    if (!filled) {
        return WG_STATUS_FAILURE;
    }
    // Set after the defaults are filled in, so it replaces any name they brought.
    data->name = u"New Profile";
    return WG_STATUS_SUCCESS;
}

int WgHelper::IfSingleSignOnSupported() {
    return 0;
}

// Adds the groups of every stored profile it can read to `groups`. A profile whose data cannot be
// read is passed over without changing the status. A group that AddGroup does not accept makes the
// final status a failure, but the walk goes on.
WgStatus WgHelper::SynchronizeGroupsAndStore(WcFastGroups* groups) {
    Clientcore* root = groups != nullptr ? WcLoadAPI2(WC_API_VERSION, nullptr) : nullptr;
    if (root == nullptr) {
        return WG_STATUS_FAILURE;
    }
    WgStatus status = WG_STATUS_SUCCESS;
    WcProfileManager* profiles = root->GetProfileManager(0);
    WcProfile* profile = nullptr;
    for (WcStatus walk = profiles->GetFirstProfile(&profile); walk == WC_STATUS_SUCCESS;
         walk = profiles->GetNextProfile(&profile)) {
        WcProfileData data;
        if (profile->GetData(&data) != WC_STATUS_SUCCESS) {
            continue;
        }
        for (const std::u16string& group : data.credentials.groups) {
            if (groups->AddGroup(group) != WC_STATUS_SUCCESS) {
                status = WG_STATUS_FAILURE;
            }
        }
    }
    root->Release();
    return status;
}

std::u16string WgHelper::GetAuthenticationTypeString(uint32_t authentication) {
    switch (authentication) {
    case WC_AUTH_OPEN:
        return u"Open";
    case WC_AUTH_SHARED:
        return u"Shared";
    case WC_AUTH_WPA:
        return u"WPA";
    case WC_AUTH_WPAPSK:
        return u"WPA-PSK";
    case WC_AUTH_WPA2:
        return u"WPA2";
    case WC_AUTH_WPA2PSK:
        return u"WPA2-PSK";
    default:
        return u"Unknown";
    }
}

std::u16string WgHelper::GetPowerSaveModeString(uint32_t mode) {
    constexpr const char16_t* kModes[] = {u"Off", u"Normal", u"Maximum"};
    // The range test guards the table access: 0 to 2 have a name.
    return mode < std::size(kModes) ? kModes[mode] : u"Unknown";
}

std::u16string WgHelper::GetPowerLevelText(uint32_t level) {
    return level <= 100 ? FormatWide(u"%u%%", level) : u"Unknown";
}
