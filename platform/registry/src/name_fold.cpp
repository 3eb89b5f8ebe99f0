#include "name_fold.h"

#include "win32/text.h"

namespace {

char16_t FoldUnit(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return c - 0x20;
    if (c < 0x80)
        return c;
    // Latin-1: U+00E0..U+00FE except U+00F7 (division sign); U+00FF has its capital in Latin
    // Extended-A.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Latin Extended-A: pairs of capital (even) and small (odd), U+0100..U+0137 and
    // U+014A..U+0177; U+0139..U+0148 and U+0179..U+017E pair the other way round.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1u) ? c : c - 1;
    // Greek: small alpha..omega (final sigma folds with sigma).
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9)
        return c - 0x20;
    // Cyrillic: U+0430..U+044F and U+0450..U+045F.
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

}  // namespace

std::string FoldRegistryName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = FoldUnit(c);
    return Utf16ToUtf8(folded);
}
