/*
 * Wraps one open registry key with typed reads and writes of its values. The typed methods all go
 * through Raw and SetRaw, which handle the key handle, the type check and the sizes. A key that
 * failed to open is kept as a null handle: reads then give nothing, writes and deletions return
 * false, and the list of names is empty, so callers need not test the key first.
 */
#include "registry_key.h"

#include <algorithm>

namespace clientcore {

// Without create, a missing key stays missing. Both ways ask for full access, even when the caller
// only reads.
RegistryKey::RegistryKey(HKEY root, const std::u16string& path, bool create) {
    const LSTATUS status =
        create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &handle_, nullptr)
               : RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &handle_);
    if (status != ERROR_SUCCESS) {
        handle_ = nullptr;
    }
}

RegistryKey::~RegistryKey() {
    if (handle_ != nullptr) {
        RegCloseKey(handle_);
    }
}

std::optional<std::vector<uint8_t>> RegistryKey::Raw(const std::u16string& name, DWORD type) const {
    DWORD found = 0;
    DWORD size = 0;
    if (handle_ == nullptr ||
        RegQueryValueExW(handle_, name.c_str(), nullptr, &found, nullptr, &size) != ERROR_SUCCESS ||
        found != type) {
        return std::nullopt;
    }
    std::vector<uint8_t> data(size);
    // The value may change between the two queries: if it grew, the buffer is too small and the
    // read fails; if it shrank, the resize below cuts the buffer to the new size.
    if (RegQueryValueExW(handle_, name.c_str(), nullptr, &found, data.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.resize(size);
    return data;
}

bool RegistryKey::SetRaw(const std::u16string& name, DWORD type, const void* data,
                         size_t size) const {
    return handle_ != nullptr &&
           RegSetValueExW(handle_, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

std::optional<uint32_t> RegistryKey::Dword(const std::u16string& name) const {
    const std::optional<std::vector<uint8_t>> data = Raw(name, REG_DWORD);
    if (!data || data->size() != 4) {
        return std::nullopt;
    }
    // Joins the bytes with the lowest first: 01 02 00 00 gives 0x0201, or 513. The top byte is
    // widened to unsigned before the shift, so a value of 0x80 or more does not run into the sign
    // bit of an int.
    return static_cast<uint32_t>((*data)[0] | ((*data)[1] << 8) | ((*data)[2] << 16) |
                                 (uint32_t{(*data)[3]} << 24));
}

std::optional<std::u16string> RegistryKey::Text(const std::u16string& name) const {
    const std::optional<std::vector<uint8_t>> data = Raw(name, REG_SZ);
    if (!data) {
        return std::nullopt;
    }
    // An odd last byte is dropped: 7 bytes give 3 units.
    std::u16string text(data->size() / 2, u'\0');
    std::copy_n(data->begin(), text.size() * 2, reinterpret_cast<uint8_t*>(text.data()));
    // Stored text may or may not end in a null. Without one, find returns npos and the whole text
    // is kept.
    return text.substr(0, text.find(u'\0'));
}

std::optional<std::vector<uint8_t>> RegistryKey::Binary(const std::u16string& name) const {
    return Raw(name, REG_BINARY);
}

std::optional<std::vector<std::u16string>> RegistryKey::MultiText(
    const std::u16string& name) const {
    const std::optional<std::vector<uint8_t>> data = Raw(name, REG_MULTI_SZ);
    if (!data) {
        return std::nullopt;
    }
    std::u16string all(data->size() / 2, u'\0');
    std::copy_n(data->begin(), all.size() * 2, reinterpret_cast<uint8_t*>(all.data()));
    std::vector<std::u16string> texts;
    size_t start = 0;
    while (start < all.size()) {
        // A last string without its null ends at the end of the data. For "ab", null, "c", null,
        // null the loop collects "ab" and "c" and stops at the empty string.
        const size_t end = std::min(all.find(u'\0', start), all.size());
        if (end == start) {
            break;  // the closing empty string
        }
        texts.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

bool RegistryKey::SetDword(const std::u16string& name, uint32_t value) const {
    return SetRaw(name, REG_DWORD, &value, sizeof value);
}

bool RegistryKey::SetText(const std::u16string& name, const std::u16string& value) const {
    // The terminating null is stored as well: "ab" takes 6 bytes.
    return SetRaw(name, REG_SZ, value.c_str(), (value.size() + 1) * 2);
}

bool RegistryKey::SetBinary(const std::u16string& name, const std::vector<uint8_t>& value) const {
    return SetRaw(name, REG_BINARY, value.data(), value.size());
}

bool RegistryKey::SetMultiText(const std::u16string& name,
                               const std::vector<std::u16string>& value) const {
    std::u16string all;
    // An empty text in the list would read back as its end, and MultiText would not return the
    // texts after it. An empty list is stored as a single null.
    for (const std::u16string& text : value) {
        all += text;
        all += u'\0';
    }
    all += u'\0';
    return SetRaw(name, REG_MULTI_SZ, all.data(), all.size() * 2);
}

// Also returns false when there is no such value.
bool RegistryKey::DeleteValue(const std::u16string& name) const {
    return handle_ != nullptr && RegDeleteValueW(handle_, name.c_str()) == ERROR_SUCCESS;
}

std::vector<std::u16string> RegistryKey::ValueNames() const {
    std::vector<std::u16string> names;
    for (DWORD index = 0; handle_ != nullptr; ++index) {
        // Value names have at most 16383 units, so the buffer fits the longest with its null. The
        // length goes in as the buffer's size and comes back as the name's length, so it is set
        // anew on each pass.
        WCHAR name[16384];
        DWORD length = 16384;
        // Any error ends the list, including the usual one after the last value.
        if (RegEnumValueW(handle_, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

std::u16string AdapterConfigPath(const std::u16string& adapterName) {
    std::u16string key = adapterName;
    // A backslash separates keys in a registry path, so it is replaced to keep the adapter name a
    // single key: "A\B" becomes "A#B".
    std::replace(key.begin(), key.end(), u'\\', u'#');
    return std::u16string(WC_ADAPTERS_PATH) + u"\\" + key;
}

}  // namespace clientcore
