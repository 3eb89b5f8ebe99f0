// Module handles and their file paths.
#pragma once

#include "win32/types.h"

// The file path of a module, UTF-8 on disk turned into UTF-16 (a Linux path, '/' separated).
// `module` is null for the program (/proc/self/exe), or any address inside a loaded library or the
// program, such as KrlThisModule() answers. Windows Vista truncation: when the path does not fit,
// the first size - 1 units and a terminator are written, the result is `size` and the last error
// ERROR_INSUFFICIENT_BUFFER. Otherwise the result is the length without terminator. An address in
// no module gives 0 with ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);

// The module this header is compiled into: the address of a per-library anchor (hidden visibility,
// so each shared library and the program answer their own).
[[gnu::visibility("hidden")]] inline HMODULE KrlThisModule() {
    static const char anchor = 0;
    return const_cast<char*>(&anchor);
}
