// ANSI (Windows-1252) text as UTF-8, the window toolkit's 8-bit form. Kept apart from the
// toolkit's headers, whose TRUE and FALSE macros clash with the kernel layer's.
#pragma once

#include <string>

namespace vcl {

std::string AnsiToUtf8(const std::string& text);

}  // namespace vcl
