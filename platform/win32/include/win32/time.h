// Times: FILETIME (100 ns since 1601-01-01 UTC), SYSTEMTIME, their conversions, and the date and
// time texts of the user's locale.
#pragma once

#include "win32/types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1-12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

void GetSystemTime(LPSYSTEMTIME time);  // UTC
void GetLocalTime(LPSYSTEMTIME time);   // the process's time zone (TZ)
BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time);
// UTC to the local time zone and back, at the offset that applies at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_time);
BOOL LocalFileTimeToFileTime(const FILETIME* local_time, LPFILETIME file_time);

// Seconds since 1970-01-01 UTC as a FILETIME, and back (the package's 32-bit time stamps).
FILETIME KrlUnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds = 0);
int64_t KrlFileTimeToUnixTime(const FILETIME& file_time);

using LCID = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000u;
constexpr DWORD DATE_SHORTDATE = 0x1;
constexpr DWORD DATE_LONGDATE = 0x2;
constexpr DWORD TIME_NOSECONDS = 0x2;

// The date (short or long) or time of `time` (null: now, local) in the locale of the process's
// environment (LC_ALL, LC_TIME, LANG: the C library's "%x", "%X", "%A %d %B %Y"); in the C
// locale as M/d/yyyy and H:mm:ss. Only the locale's own format is made: a picture `format` fails
// with ERROR_INVALID_PARAMETER. Windows results: the units written with the terminator, the size
// needed for `size` 0, 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR date,
                   int size);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR text,
                   int size);
