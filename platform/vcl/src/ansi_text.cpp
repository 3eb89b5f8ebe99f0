/*
 * Converts ANSI text to UTF-8 by way of UTF-16.
 */
#include "ansi_text.h"

#include "win32/text.h"

namespace vcl {

std::string AnsiToUtf8(const std::string& text) {
    return Utf16ToUtf8(AnsiToUtf16(text));
}

}  // namespace vcl
