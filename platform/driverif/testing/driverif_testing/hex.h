// Hex text to bytes for test tables: pairs of hex digits, blanks ignored.
#pragma once

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace driver::testing {

inline std::vector<uint8_t> Hex(std::string_view text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text) {
        // The cast matters: the cctype functions are undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a hex digit");
        digits.push_back(c);
        // Digits pair up across blanks, so "A B" gives the single byte 0xAB.
        if (digits.size() == 2) {
            out.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    // A digit left without a partner means a mistyped table row; throwing makes the test fail
    // instead of using shortened bytes.
    if (!digits.empty())
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

// Concatenation of byte vectors.
template <typename... Parts>
std::vector<uint8_t> Join(const Parts&... parts) {
    // Parts are appended in argument order; no arguments give an empty vector.
    std::vector<uint8_t> out;
    (out.insert(out.end(), std::begin(parts), std::end(parts)), ...);
    return out;
}

}  // namespace driver::testing
