// Test helpers that read the registry back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "registry/registry.h"

// The text of a REG_SZ value (null name: the default value) without its terminator.
inline std::optional<std::u16string> ReadText(HKEY root, const std::u16string& path,
                                              const char16_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD bytes = 0;
    std::optional<std::u16string> text;
    // The first query passes no buffer and only learns the type and size; a second one fetches the
    // data. A value of another type gives nullopt, just like a missing one.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        // The size is in bytes: "ab" stored with its terminator is 6 bytes, so 3 units, and the
        // loop below trims it to 2.
        std::u16string data(bytes / 2, u'\0');
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        while (!data.empty() && data.back() == 0)
            data.pop_back();
        text = data;
    }
    RegCloseKey(key);
    return text;
}

// Any failure to open counts as absent, not just a missing key.
inline bool KeyExists(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// `type` receives the value's type and should not be read after nullopt. An empty value comes back
// as an empty vector, which keeps it distinct from a missing one.
inline std::optional<std::vector<BYTE>> ReadBytes(HKEY root, const std::u16string& path,
                                                  const char16_t* name, DWORD* type) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD bytes = 0;
    std::optional<std::vector<BYTE>> data;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &bytes) == ERROR_SUCCESS) {
        data.emplace(bytes);
        RegQueryValueExW(key, name, nullptr, type, data->data(), &bytes);
    }
    RegCloseKey(key);
    return data;
}
