// Registry access of the COM layer: an owned handle and text values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "registry/registry.h"

// Owns an open registry handle and closes it on destruction.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key_)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* Put() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The REG_SZ or REG_EXPAND_SZ value `value_name` (null: the default value) of `root`\`path`,
// without its terminator; none when the key or value is missing or is not text.
std::optional<std::u16string> ReadRegistryText(HKEY root, std::u16string_view path,
                                               LPCWSTR value_name);
// Sets a REG_SZ value (null name: the default value) with its terminator.
LSTATUS WriteRegistryText(HKEY key, LPCWSTR value_name, std::u16string_view text);
