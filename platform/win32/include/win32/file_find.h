// Finding files by a wildcard pattern, as FindFirstFileW does.
#pragma once

#include "win32/time.h"
#include "win32/types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;  // the inode's change time (Linux keeps no creation time here)
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// `pattern` is a folder (Windows '\' or Linux '/' separators) and a last component with '*' and
// '?', matched case-insensitively as on Windows. The entries are taken when the search starts.
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when
// the folder cannot be read. Names that do not fit MAX_PATH units are left out.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);
constexpr DWORD ERROR_NO_MORE_FILES = 18;

// The last-write time of a file as a FILETIME; FALSE with ERROR_FILE_NOT_FOUND.
BOOL KrlGetFileWriteTime(LPCWSTR path, FILETIME* write_time);
