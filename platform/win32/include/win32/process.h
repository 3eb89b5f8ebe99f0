// Starting programs and the calling user's name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program. The command line is split by Windows' rules (quotes, backslashes before
// quotes); the program is `application` or the command line's first word, with '\' read as '/':
// a name with a folder is taken as it is, a bare name is looked for in the program's folder and
// then on PATH, each also without a ".exe" ending. `directory` (may be null) is the working
// folder. The process handle is waitable (signalled when the program ends); the thread handle
// refers to the same process. Environment, flags and handle inheritance are ignored (nothing is
// inherited). FALSE with ERROR_FILE_NOT_FOUND when no program is found.
BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line,
                    LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                    LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                    LPPROCESS_INFORMATION information);
// STILL_ACTIVE while the program runs, then its exit code (128 + signal when a signal ended it).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);

// The arguments of a Windows command line, by Windows' rules, and one argument quoted so that
// the split gives it back.
std::vector<std::u16string> KrlSplitCommandLine(std::u16string_view command_line);
std::u16string KrlQuoteArgument(std::u16string_view argument);

// The effective user's login name; `size` holds the buffer's units and receives the units
// written with the terminator, or the units needed with ERROR_INSUFFICIENT_BUFFER.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
