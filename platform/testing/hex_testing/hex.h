// Hex text and bytes for test tables: "10 4A 00 01" or "104a0001" to bytes (blanks and line
// breaks separate fields for the reader), bytes to upper-case hex, and the concatenation of parts.
#pragma once

#include <cctype>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace krltest {

// Any other character than a hex digit or a blank, or an odd number of digits, is a fault of the
// test table and throws.
template <class Bytes = std::vector<uint8_t>>
Bytes Hex(std::string_view text) {
    Bytes bytes;
    int high = -1;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isspace(u))
            continue;
        if (!std::isxdigit(u))
            throw std::invalid_argument("not a hex digit in \"" + std::string(text) + "\"");
        const int digit = std::isdigit(u) ? c - '0' : std::toupper(u) - 'A' + 10;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits in \"" + std::string(text) + "\"");
    return bytes;
}

inline std::string ToHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

template <typename... Parts>
std::vector<uint8_t> Join(const Parts&... parts) {
    std::vector<uint8_t> out;
    (out.insert(out.end(), std::begin(parts), std::end(parts)), ...);
    return out;
}

}  // namespace krltest
