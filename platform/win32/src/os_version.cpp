// GetVersionExW and GetSystemDirectoryW from KRL_WINVER and KRL_SYSTEM_DIRECTORY.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "win32/errors.h"
#include "win32/text.h"
#include "win32/version.h"

namespace {

// Answers version and system directory queries from two environment variables, with built-in
// defaults for a variable that is unset or empty. The first query parses both into one Settings
// value, which SettingsCache keeps under its mutex. Later queries get copies of it, so a changed
// environment shows only after KrlReloadVersionSettings. A version text that does not parse is
// cached as an absent answer, which makes GetVersionExW fail while the directory stays usable.
constexpr const char* kDefaultVersion = "10.0.19045 nt workstation";
constexpr const char16_t* kDefaultSystemDirectory = u"C:\\Windows\\system32";

struct VersionAnswer {
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    DWORD platform = VER_PLATFORM_WIN32_NT;
    BYTE product_type = VER_NT_WORKSTATION;
    bool plain_fails = false;     // "fail"
    bool extended_fails = false;  // "noex" or "fail"
};

struct Settings {
    std::optional<VersionAnswer> version;  // none: KRL_WINVER does not parse
    std::u16string system_directory;
};

// The digits must fill the whole text and fit a DWORD: 10 passes, while an empty text, -1, 10x and
// 4294967296 are refused.
bool ParseNumber(std::string_view text, DWORD& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "major.minor[.build]"
bool ParseVersionNumbers(const std::string& word, VersionAnswer& answer) {
    const size_t first = word.find('.');
    if (first == std::string::npos) {
        return false;
    }
    const size_t second = word.find('.', first + 1);
    const std::string_view view(word);
    if (!ParseNumber(view.substr(0, first), answer.major)) {
        return false;
    }
    if (second == std::string::npos) {
        return ParseNumber(view.substr(first + 1), answer.minor);
    }
    return ParseNumber(view.substr(first + 1, second - first - 1), answer.minor) &&
           ParseNumber(view.substr(second + 1), answer.build);
}

// A later word overrides an earlier one, so "server dc" ends as a domain controller. An unknown
// word rejects the whole setting.
bool ParseWord(const std::string& word, VersionAnswer& answer) {
    if (word == "nt")
        answer.platform = VER_PLATFORM_WIN32_NT;
    else if (word == "9x")
        answer.platform = VER_PLATFORM_WIN32_WINDOWS;
    else if (word == "workstation")
        answer.product_type = VER_NT_WORKSTATION;
    else if (word == "server")
        answer.product_type = VER_NT_SERVER;
    else if (word == "dc")
        answer.product_type = VER_NT_DOMAIN_CONTROLLER;
    else if (word == "noex")
        answer.extended_fails = true;
    else
        return false;
    return true;
}

std::optional<VersionAnswer> ParseVersion(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    if (!(words >> word)) {
        return std::nullopt;
    }
    VersionAnswer answer;
    if (word == "fail") {
        answer.plain_fails = answer.extended_fails = true;
        // The word must stand alone: with anything after it the setting is invalid, and callers
        // get ERROR_BAD_ENVIRONMENT instead of ERROR_INVALID_PARAMETER.
        return words >> word ? std::nullopt : std::optional(answer);
    }
    if (!ParseVersionNumbers(word, answer)) {
        return std::nullopt;
    }
    while (words >> word) {
        if (!ParseWord(word, answer)) {
            return std::nullopt;
        }
    }
    return answer;
}

Settings ReadSettings() {
    const char* version = std::getenv("KRL_WINVER");
    const char* directory = std::getenv("KRL_SYSTEM_DIRECTORY");
    return Settings{
        ParseVersion(version != nullptr && *version != '\0' ? version : kDefaultVersion),
        directory != nullptr && *directory != '\0' ? Utf8ToUtf16(directory)
                                                   : kDefaultSystemDirectory,
    };
}

class SettingsCache {
public:
    // Returns a copy made under the lock, so a concurrent Reload cannot change what the caller is
    // reading.
    Settings Get() {
        std::lock_guard lock(mutex_);
        if (!settings_) {
            settings_ = ReadSettings();
        }
        return *settings_;
    }

    void Reload() {
        std::lock_guard lock(mutex_);
        settings_ = ReadSettings();
    }

private:
    std::mutex mutex_;
    std::optional<Settings> settings_;  // guarded by mutex_
};

// Never destroyed: detached threads may ask while the process exits.
SettingsCache& Cache() {
    static auto* cache = new SettingsCache;
    return *cache;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW version_info) {
    if (version_info == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const DWORD size = version_info->dwOSVersionInfoSize;
    // The size field is the only sign of which structure the caller allocated, so other sizes are
    // refused before anything is written.
    const bool extended = size == sizeof(OSVERSIONINFOEXW);
    if (!extended && size != sizeof(OSVERSIONINFOW)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::optional<VersionAnswer> answer = Cache().Get().version;
    if (!answer) {
        return Fail(ERROR_BAD_ENVIRONMENT);
    }
    // With noex the extended structure is refused but the plain one is filled, so a caller that
    // retries with the smaller size succeeds.
    if (extended ? answer->extended_fails : answer->plain_fails) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Clears just the bytes the caller declared. That wipes the size field too, so it is set again
    // next.
    std::memset(version_info, 0, size);
    version_info->dwOSVersionInfoSize = size;
    version_info->dwMajorVersion = answer->major;
    version_info->dwMinorVersion = answer->minor;
    version_info->dwBuildNumber = answer->build;
    version_info->dwPlatformId = answer->platform;
    if (extended) {
        reinterpret_cast<LPOSVERSIONINFOEXW>(version_info)->wProductType = answer->product_type;
    }
    return TRUE;
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    const std::u16string directory = Cache().Get().system_directory;
    // The terminator needs room as well, so an equal size is too small. The default has 19 units:
    // a size up to 19 returns 20, and a size from 20 up copies it and returns 19.
    if (buffer == nullptr || directory.size() >= size) {
        return static_cast<UINT>(directory.size() + 1);
    }
    directory.copy(buffer, directory.size());
    buffer[directory.size()] = 0;
    return static_cast<UINT>(directory.size());
}

void KrlReloadVersionSettings() {
    Cache().Reload();
}

FARPROC KrlWow64Function(const char* /*name*/) {
    return nullptr;
}
