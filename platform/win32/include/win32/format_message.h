// FormatMessageW from a string with inserts, and the local heap it may allocate from.
#pragma once

#include <cstdarg>

#include "win32/types.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100u;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200u;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400u;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800u;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000u;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000u;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FFu;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Only FORMAT_MESSAGE_FROM_STRING (message tables do not exist here: ERROR_MR_MID_NOT_FOUND).
// Inserts %1 to %99, each with an optional printf conversion "!d!", "!u!", "!x!", "!I64u!",
// "!s!" (the default, wide text), "!S!" (narrow text); escapes %0 (end, no line break), %% %n
// (CR LF) %r %t %b %. %!. With FORMAT_MESSAGE_ARGUMENT_ARRAY `arguments` is a DWORD_PTR array,
// else a va_list* whose values are taken as pointer-sized, in the order of their numbers (no
// floating-point inserts). An insert beyond the arguments fails with ERROR_INVALID_PARAMETER.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` receives a LocalAlloc'd text (LocalFree it).
// The result is the length without terminator, or 0 with the last error set
// (ERROR_INSUFFICIENT_BUFFER when `size` units do not hold the text and its terminator).
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                     LPWSTR buffer, DWORD size, va_list* arguments);

using HLOCAL = void*;
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
