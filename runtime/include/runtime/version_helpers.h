// Version helpers: a module file's four-part build version, the running Windows version as a
// small code, and switching the Wow64 file-system redirection of a 32-bit process off and on.
// Which of them a library has, and how GetFileBuildVersion decides on the redirection, depends on
// its runtime variant (runtime/runtime_variant.h).
#pragma once

#include <cstdint>

#include "runtime/runtime_variant.h"
#include "win32/types.h"

enum OsCode : int32_t {
    OsCode_Unknown = 1,
    OsCode_Windows95 = 2,
    OsCode_Windows98 = 3,
    OsCode_WindowsMe = 4,
    OsCode_WindowsNT4 = 5,   // NT 4.0 and older NT
    OsCode_Windows2000 = 6,  // also the 5.2 server editions
    OsCode_WindowsXP = 7,
    OsCode_WindowsXP64 = 8,
    OsCode_Vista = 9,       // any 6.x
    OsCode_PostVista = 10,  // 7.0 and later
};

// Reads the file version of the module file at `path` into the four values (none may be null)
// and answers true; false leaves them untouched. The redirection is switched off around the read in wscproto and
// cliexport whenever possible, elsewhere only for a file in the system directory on XP x64.
bool GetFileBuildVersion(LPCWSTR path, int* major, int* minor, int* build, int* revision);

// Looked up at every call; false where the system has no Wow64 (always so on this system).
bool DisableWow64Redirection(PVOID* old_value);
bool RevertWow64Redirection(PVOID old_value);

#if KRL_RUNTIME_HAS_OS_CODE
// The running system's code, asked of the system once per library. A caller that arrives while
// another computes it waits for that answer.
OsCode GetOsCode();
bool IsXp64();
// Whether `path` begins with the system directory, without regard to case; false when the
// system directory cannot be read.
bool IsInSystemDirectory(LPCWSTR path);
#endif

#if KRL_RUNTIME_HAS_OS_NAME
// The name of GetOsCode's answer for the start-up banner: "Windows 95" ... "PostVista", or
// "Unknown OS".
LPCWSTR GetOsName();
#endif
