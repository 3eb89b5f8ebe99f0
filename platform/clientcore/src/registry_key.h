// A registry key of the library's settings, closed on destruction, with the value types the
// library stores.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clientcore/clientcore.h"
#include "registry/registry.h"

namespace clientcore {

class RegistryKey {
public:
    // Opens the key, creating it when `create` is set; IsOpen tells whether it opened.
    RegistryKey(HKEY root, const std::u16string& path, bool create);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }
    std::optional<uint32_t> Dword(const std::u16string& name) const;
    std::optional<std::u16string> Text(const std::u16string& name) const;
    std::optional<std::vector<uint8_t>> Binary(const std::u16string& name) const;
    std::optional<std::vector<std::u16string>> MultiText(const std::u16string& name) const;
    bool SetDword(const std::u16string& name, uint32_t value) const;
    bool SetText(const std::u16string& name, const std::u16string& value) const;
    bool SetBinary(const std::u16string& name, const std::vector<uint8_t>& value) const;
    bool SetMultiText(const std::u16string& name, const std::vector<std::u16string>& value) const;
    bool DeleteValue(const std::u16string& name) const;
    // The names of the key's values, in the registry's order.
    std::vector<std::u16string> ValueNames() const;

private:
    std::optional<std::vector<uint8_t>> Raw(const std::u16string& name, DWORD type) const;
    bool SetRaw(const std::u16string& name, DWORD type, const void* data, size_t size) const;

    HKEY handle_ = nullptr;
};

// The library's keys: its settings (shared with guicore, whose settings path it is), the profile
// store and each adapter's configuration.
inline constexpr const char16_t* kSettingsPath = WC_SETTINGS_PATH;
inline constexpr char16_t kProfileStorePath[] = u"SOFTWARE\\Veltrix\\Clientcore\\Profiles";
std::u16string AdapterConfigPath(const std::u16string& adapterName);

}  // namespace clientcore
