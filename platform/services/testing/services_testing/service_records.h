// Service records as an installer writes them, for the tests of every module that asks the
// service control manager.
#pragma once

#include <optional>
#include <string>

#include "registry/registry.h"
#include "services/services.h"

namespace services_testing {

inline const std::u16string kServicesKey = u"SYSTEM\\CurrentControlSet\\Services";

inline void SetDword(const std::u16string& key, const char16_t* name, DWORD value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(handle);
}

// Installs (or rewrites) a service record with its state and, when given, the caller's rights.
inline void InstallService(const std::u16string& name, DWORD state,
                           std::optional<DWORD> access = std::nullopt) {
    const std::u16string key = kServicesKey + u"\\" + name;
    SetDword(key, u"KrlState", state);
    if (access) {
        SetDword(key, u"KrlAccess", *access);
    }
}

inline void RemoveService(const std::u16string& name) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kServicesKey + u"\\" + name).c_str());
}

inline void SetManagerAccess(DWORD access) {
    SetDword(kServicesKey, u"KrlManagerAccess", access);
}

}  // namespace services_testing
