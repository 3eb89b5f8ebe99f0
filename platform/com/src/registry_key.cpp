/*
 * Reads and writes registry text by converting between UTF-16 strings and little-endian byte
 * pairs. ReadRegistryText opens its own key through OpenKey, so each return path closes it, while
 * WriteRegistryText works on a handle its caller has already opened.
 */
#include "registry_key.h"

#include <vector>

std::optional<std::u16string> ReadRegistryText(HKEY root, std::u16string_view path,
                                               LPCWSTR value_name) {
    const std::u16string terminated(path);
    OpenKey key;
    if (RegOpenKeyExW(root, terminated.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query passes no buffer: it yields the type and the byte count that size the buffer
    // for the second.
    if (RegQueryValueExW(key.Get(), value_name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    std::vector<BYTE> data(bytes);
    if (RegQueryValueExW(key.Get(), value_name, nullptr, &type, data.data(), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Integer division drops an odd trailing byte, so 7 bytes give 3 characters and data[2 * i +
    // 1] stays in range.
    std::u16string text(bytes / sizeof(WCHAR), u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    // Stored text may carry no terminator or several; stripping in a loop handles both, and a
    // value of only zeros becomes empty text.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

LSTATUS WriteRegistryText(HKEY key, LPCWSTR value_name, std::u16string_view text) {
    std::vector<BYTE> data;
    data.reserve((text.size() + 1) * sizeof(WCHAR));
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return RegSetValueExW(key, value_name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
}
