// Explicit little-endian serialisation of driver buffers. Writers append to a byte vector;
// readers check the range and answer nothing when it lies outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline void PutU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, uint32_t value) {
    PutU16(out, static_cast<uint16_t>(value));
    PutU16(out, static_cast<uint16_t>(value >> 16));
}

inline void PutBytes(Bytes& out, ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// UTF-16 text, two bytes per unit, no terminator.
inline void PutUtf16(Bytes& out, std::u16string_view text) {
    for (char16_t unit : text)
        PutU16(out, static_cast<uint16_t>(unit));
}

// True when [offset, offset + length) lies within a buffer of `size` bytes (no overflow).
constexpr bool InRange(size_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

inline std::optional<uint16_t> GetU16(ByteView in, size_t offset) {
    if (!InRange(in.size(), offset, 2))
        return std::nullopt;
    return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

inline std::optional<uint32_t> GetU32(ByteView in, size_t offset) {
    if (!InRange(in.size(), offset, 4))
        return std::nullopt;
    return static_cast<uint32_t>(in[offset]) | (static_cast<uint32_t>(in[offset + 1]) << 8) |
           (static_cast<uint32_t>(in[offset + 2]) << 16) |
           (static_cast<uint32_t>(in[offset + 3]) << 24);
}

// UTF-16 units of a byte range; a trailing odd byte is not part of any unit.
inline std::u16string GetUtf16(ByteView in) {
    std::u16string text;
    text.reserve(in.size() / 2);
    for (size_t i = 0; i + 1 < in.size(); i += 2)
        text.push_back(static_cast<char16_t>(in[i] | (in[i + 1] << 8)));
    return text;
}

}  // namespace driver
