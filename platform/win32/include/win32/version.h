// The operating-system version answer, the system directory and the Wow64 look-ups.
//
// KRL_WINVER (environment variable) sets the answer of GetVersionExW:
//     "major.minor[.build] [nt|9x] [workstation|server|dc] [noex]"   or   "fail"
// The words may come in any order after the version. Defaults: build 0, nt, workstation.
// "noex" makes the call with OSVERSIONINFOEXW fail (ERROR_INVALID_PARAMETER, as Windows before
// NT 4.0 SP6 answers), so callers fall back to OSVERSIONINFOW; "fail" makes both fail the same way. Unset or empty: "10.0.19045 nt workstation". A value
// that does not parse makes both fail with ERROR_BAD_ENVIRONMENT.
// Examples: "5.2.3790 nt server" (Windows Server 2003), "5.2 nt workstation" (XP x64), "4.10 9x".
//
// KRL_SYSTEM_DIRECTORY (environment variable, UTF-8) sets the answer of GetSystemDirectoryW;
// default "C:\Windows\system32".
//
// Both are read at the first call; KrlReloadVersionSettings() reads them again (test hook).
#pragma once

#include "win32/types.h"

// Fills OSVERSIONINFOW (size 276) or OSVERSIONINFOEXW (size 284) as dwOSVersionInfoSize says;
// any other size fails with ERROR_INVALID_PARAMETER. szCSDVersion is empty, service packs and
// suite mask 0.
BOOL GetVersionExW(LPOSVERSIONINFOW version_info);

// Windows semantics: the length without terminator when it fits in `size` units, else the size
// needed including the terminator (nothing written).
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

// Re-reads KRL_WINVER and KRL_SYSTEM_DIRECTORY.
void KrlReloadVersionSettings();

// Stands in for looking up a kernel32 function by name: no Wow64 function exists on this system
// ("Wow64DisableWow64FsRedirection", "Wow64RevertWow64FsRedirection", ...), so the answer is always
// null, as on a Windows without Wow64.
FARPROC KrlWow64Function(const char* name);
