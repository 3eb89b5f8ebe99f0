// Hex text to bytes for test tables: pairs of hex digits, blanks ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<uint8_t> HexBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    std::string pair;
    for (char c : text) {
        if (c == ' ') {
            continue;
        }
        pair.push_back(c);
        if (pair.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}
