/*
 * Turns bytes into hex text, high nibble first, so 0x0A gives "0A " and a zero length gives an
 * empty string.
 */
#include "packet_dump.h"

#include <algorithm>

std::u16string DumpPacketBytes(const uint8_t* data, size_t length) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const size_t count = std::min(length, kPacketDumpBytes);
    std::u16string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0F]);
        text.push_back(u' ');
    }
    return text;
}
