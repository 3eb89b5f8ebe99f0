/*
 * Converts MAC addresses to colon-separated upper-case text and back. The strict parser checks the
 * whole layout and then leaves the conversion to the lenient one, which reads digits at fixed
 * offsets.
 */
#include "mac_text.h"

#include "hex_text.h"

#include <algorithm>

namespace {

constexpr size_t kMacTextLen = 17;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::u16string FormatMacText(std::span<const BYTE, SC_MAC_LEN> mac) {
    std::u16string text;
    for (size_t i = 0; i < mac.size(); ++i) {
        if (i != 0) {
            text += u':';
        }
        AppendHexByte(text, mac[i]);
    }
    return text;
}

void ParseMacText(std::string_view text, std::span<BYTE, SC_MAC_LEN> mac) {
    std::fill(mac.begin(), mac.end(), 0);
    // The last digit read is at 3 * 5 + 1 = 16, so 17 characters are enough.
    if (text.size() < kMacTextLen) {
        return;
    }
    for (size_t i = 0; i < mac.size(); ++i) {
        const int high = HexValue(text[3 * i]);
        const int low = HexValue(text[3 * i + 1]);
        // The -1 of a bad digit is turned into 0 before the sum: "G5" gives 0x05 and "5G" gives
        // 0x50.
        mac[i] = static_cast<BYTE>(((high < 0 ? 0 : high) << 4) + (low < 0 ? 0 : low));
    }
}

bool ParseStrictMacText(std::string_view text, std::span<BYTE, SC_MAC_LEN> mac) {
    if (text.size() != kMacTextLen)
        return false;
    for (size_t i = 0; i < kMacTextLen; ++i) {
        // Offsets 2, 5, 8, 11 and 14 must hold the colons.
        bool separator = i % 3 == 2;
        if (separator ? text[i] != ':' : HexValue(text[i]) < 0)
            return false;
    }
    ParseMacText(text, mac);
    return true;
}
