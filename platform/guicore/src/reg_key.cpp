/*
 * Wraps one registry key handle, key_, and reads, writes and deletes values through it. The
 * opening and creating calls go through Open, which first closes the handle held before, so one
 * object can serve several keys in turn. The value calls test key_ and give 0 when no key is open.
 * Results are 1 or 0; the system's error code is not passed on.
 */
#include <cstring>

#include "guicore/guicore.h"

WgRegKey::~WgRegKey() {
    CloseKey();
}

int WgRegKey::Open(HKEY root, const std::u16string& path, REGSAM access, bool create) {
    CloseKey();
    // RegCreateKeyExW opens a key that already exists, so creating twice does no harm to its
    // values.
    const LSTATUS status =
        create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
               : RegOpenKeyExW(root, path.c_str(), 0, access, &key_);
    if (status != ERROR_SUCCESS) {
        // A failed open leaves no handle, so later value calls give 0 and CloseKey has nothing to
        // close.
        key_ = nullptr;
    }
    return key_ != nullptr ? 1 : 0;
}

int WgRegKey::OpenKey(HKEY root, const std::u16string& path) {
    return Open(root, path, KEY_ALL_ACCESS, false);
}

int WgRegKey::OpenKeyForQueryOnly(HKEY root, const std::u16string& path) {
    return Open(root, path, KEY_READ, false);
}

int WgRegKey::CreateKey(HKEY root, const std::u16string& path) {
    return Open(root, path, KEY_ALL_ACCESS, true);
}

int WgRegKey::KeyFound(HKEY root, const std::u16string& path) {
    WgRegKey key;
    return key.OpenKeyForQueryOnly(root, path);
}

int WgRegKey::GetValue(const std::u16string& name, DWORD* value) {
    DWORD type = 0;
    DWORD read = 0;
    DWORD size = sizeof read;
    // Both type and size must match, and *value is written only on success: a caller may preset a
    // default and keep it on failure.
    if (key_ == nullptr || value == nullptr ||
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&read),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof read) {
        return 0;
    }
    *value = read;
    return 1;
}

int WgRegKey::GetValue(const std::u16string& name, std::u16string* value) {
    DWORD type = 0;
    DWORD size = 0;
    if (key_ == nullptr || value == nullptr ||
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return 0;
    }
    // The size is in bytes, two to a character: "Home" with its terminator is 10 bytes, so 5
    // characters.
    std::u16string text(size / 2, u'\0');
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS) {
        return 0;
    }
    // The stored text may or may not end in a null; the cut below keeps what precedes the first
    // one, or everything.
    text.resize(size / 2);
    *value = text.substr(0, text.find(u'\0'));
    return 1;
}

int WgRegKey::GetValue(const std::u16string& name, BYTE** bytes, DWORD* length) {
    DWORD type = 0;
    DWORD size = 0;
    if (key_ == nullptr || bytes == nullptr || length == nullptr ||
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return 0;
    }
    // An empty value still gets a one-byte array. The caller owns the result and frees it with
    // delete[].
    std::unique_ptr<BYTE[]> data(new BYTE[size == 0 ? 1 : size]);
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, data.get(), &size) != ERROR_SUCCESS) {
        return 0;
    }
    // On entry *length is a limit, 0 meaning none: 5 stored bytes with a limit of 4 give 4.
    if (*length != 0 && *length < size) {
        size = *length;
    }
    *bytes = data.release();
    *length = size;
    return 1;
}

int WgRegKey::SetValue(const std::u16string& name, DWORD value) {
    return key_ != nullptr && RegSetValueExW(key_, name.c_str(), 0, REG_DWORD,
                                             reinterpret_cast<const BYTE*>(&value),
                                             sizeof value) == ERROR_SUCCESS
               ? 1
               : 0;
}

int WgRegKey::SetValue(const std::u16string& name, const std::u16string& value) {
    // The size covers the terminator: "Home" is written as (4 + 1) * 2 = 10 bytes.
    return key_ != nullptr &&
                   RegSetValueExW(key_, name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>((value.size() + 1) * 2)) == ERROR_SUCCESS
               ? 1
               : 0;
}

int WgRegKey::DeleteValue(const std::u16string& name) {
    return key_ != nullptr && RegDeleteValueW(key_, name.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

void WgRegKey::CloseKey() {
    if (key_ != nullptr) {
        RegCloseKey(key_);
        key_ = nullptr;
    }
}
