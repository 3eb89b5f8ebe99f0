// Two upper-case hex digits of a byte, for trace texts.
#pragma once

#include "win32/types.h"

#include <string>

inline void AppendHexByte(std::u16string& text, BYTE value) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    text += kHex[value >> 4];
    text += kHex[value & 0x0F];
}
