// Wide text: code-page conversion, the wide printf family with Windows semantics, the trace-line
// cut rule and wide string helpers. WCHAR text is UTF-16.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "win32/types.h"

// ---- Code pages ----
// CP_ACP is Windows-1252 with the five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D mapped to
// U+0081, U+008D, U+008F, U+0090 and U+009D, so every byte has exactly one character and back.
// CP_UTF8 turns malformed input into U+FFFD (UTF-16 to UTF-8: a lone surrogate gives U+FFFD).

constexpr DWORD MB_PRECOMPOSED = 0x00000001u;        // CP_ACP: accepted, nothing to compose
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008u;  // CP_UTF8: malformed input fails instead
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080u;  // CP_UTF8: a lone surrogate fails instead
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400u;  // accepted; there is no best-fit mapping

// Windows semantics: a source length of -1 includes the terminator; a destination size of 0
// answers the size needed; otherwise the units (bytes) written, or 0 with
// ERROR_INSUFFICIENT_BUFFER when they do not fit. Other code pages or a source length of 0 fail
// with ERROR_INVALID_PARAMETER, unknown flags with ERROR_INVALID_FLAGS, invalid input under the
// ERR flags with ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes,
                        LPWSTR destination, int destination_units);
// CP_ACP: a character outside the code page becomes `default_char` (default '?') and sets
// *used_default_char. CP_UTF8: both of those must be null (ERROR_INVALID_PARAMETER otherwise).
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_units,
                        LPSTR destination, int destination_bytes, LPCSTR default_char,
                        LPBOOL used_default_char);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string AnsiToUtf16(std::string_view text);  // Windows-1252
std::string Utf16ToAnsi(std::u16string_view text);  // Windows-1252, '?' outside it

// ---- printf family with Windows semantics ----
// Conversions: %[flags][width][.precision][size]type
//   flags '-' '+' ' ' '#' '0'; width and precision as digits or '*' (a negative width means '-',
//   a negative precision none); sizes h, l (32-bit, as Windows' long), ll and I64 (64-bit);
//   types d i u x X c C s S p f and %%; %f takes a double (precision 6 by default, at most 64,
//   digits as the C library makes them).
//   In a wide format %s and %c take wide text, %S %C %hs %hc narrow text (bytes as Windows-1252),
//   %ls %lc wide. In a narrow format %s %c are narrow, %S %C %ls %lc wide.
//   %p prints the pointer as 16 upper-case hex digits. A null string prints "(null)". The '0' flag
//   pads strings and characters with zeros, as Windows does. An unknown conversion (including %n)
//   is copied to the output as written and takes no argument.
// Result of the counted forms: with len the length of the text, len < count writes the text and a
// terminator and answers len; len == count writes the text without terminator and answers len;
// len > count writes the first count units without terminator and answers -1.
int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int _snprintf(char* buffer, size_t count, const char* format, ...);

// The whole formatted text, without a length limit.
std::u16string FormatWideV(const WCHAR* format, va_list args);
std::u16string FormatWide(const WCHAR* format, ...);

// ---- The trace-line cut rule ----
// A line composed in a buffer of N units either fits, or keeps its first N units and gets
// u" ...\n" appended (N + 5 units in all). Whether a line of exactly N units fits differs between
// the callers' rules, so they say it.
enum class ExactFill {
    Fits,  // a line of exactly N units fits and stays whole
    Cuts,  // a line of exactly N units counts as overflow and is cut
};

struct CutLine {
    std::u16string text;  // the line, cut or whole; no terminator counted
    bool cut;             // true when " ...\n" was appended
};

// Applies the cut rule to `line` for a buffer of `units` units.
CutLine CutToUnits(std::u16string line, size_t units, ExactFill exact_fill);

// Composes `prefix` (may be null) followed by `format` expanded with `args` and applies the cut
// rule for a buffer of `units` units. The caller adds its own line end to a line that was not cut
// where its rule says so.
CutLine FormatTraceLine(size_t units, ExactFill exact_fill, const WCHAR* prefix,
                        const WCHAR* format, va_list args);

// ---- Wide string helpers (the C library's wchar_t functions do not take UTF-16) ----
size_t wcslen16(const WCHAR* text);
// Compare as _wcsicmp and _wcsnicmp do in the "C" locale: A-Z fold to a-z, then units compare by
// value; the result is negative, 0 or positive.
int wcsicmp16(const WCHAR* left, const WCHAR* right);
int wcsnicmp16(const WCHAR* left, const WCHAR* right, size_t count);
