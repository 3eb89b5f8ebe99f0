// UTF-16 string helpers with the C locale's case folding.
#include "win32/text.h"

namespace {

// Measures and compares zero-terminated UTF-16 strings, folding only A to Z, so other letters must
// match exactly.
char16_t FoldCase(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

}  // namespace

size_t wcslen16(const WCHAR* text) {
    return std::char_traits<char16_t>::length(text);
}

int wcsnicmp16(const WCHAR* left, const WCHAR* right, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int difference = int{FoldCase(left[i])} - int{FoldCase(right[i])};
        // With no difference, a zero in `left` means both strings end here; going on would read
        // past them.
        if (difference != 0 || left[i] == 0) {
            return difference;
        }
    }
    return 0;
}

int wcsicmp16(const WCHAR* left, const WCHAR* right) {
    return wcsnicmp16(left, right, SIZE_MAX);
}
