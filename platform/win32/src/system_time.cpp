// FILETIME and SYSTEMTIME conversions.
#include <sys/time.h>

#include <ctime>

#include "win32/errors.h"
#include "win32/time.h"

namespace {

// Converts between Unix time, FILETIME (100 ns steps since 1601, held in two 32-bit halves) and
// SYSTEMTIME (calendar fields). FILETIME arithmetic goes through one 64-bit integer, joined by
// Value and split again by FromValue, and calendar fields are filled from a std::tm by FromTm. The
// functions that return BOOL check their arguments first; on failure they set the last error and
// leave the output as it was. The constant is the distance between the two epochs, 11644473600
// seconds times 10000000.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;  // 1970-01-01 as a FILETIME

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Value(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromValue(uint64_t value) {
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Fields are set by position, and SYSTEMTIME has the day of the week before the day of the month.
// std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
SYSTEMTIME FromTm(const std::tm& tm, int milliseconds) {
    return SYSTEMTIME{static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1),
                      static_cast<WORD>(tm.tm_wday),        static_cast<WORD>(tm.tm_mday),
                      static_cast<WORD>(tm.tm_hour),        static_cast<WORD>(tm.tm_min),
                      static_cast<WORD>(tm.tm_sec),         static_cast<WORD>(milliseconds)};
}

void Now(bool local, LPSYSTEMTIME time) {
    timespec now{};
    // One clock reading supplies both seconds and milliseconds, so they can't come from different
    // moments.
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    if (local) {
        localtime_r(&now.tv_sec, &tm);
    } else {
        gmtime_r(&now.tv_sec, &tm);
    }
    *time = FromTm(tm, static_cast<int>(now.tv_nsec / 1000000));
}

// The local offset from UTC in seconds at the moment `seconds` (UTC).
long LocalOffset(time_t seconds) {
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm.tm_gmtoff;
}

}  // namespace

FILETIME KrlUnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds) {
    return FromValue(
        static_cast<uint64_t>(seconds * 10000000LL + nanoseconds / 100 + kUnixEpochIn100ns));
}

int64_t KrlFileTimeToUnixTime(const FILETIME& file_time) {
    return (static_cast<int64_t>(Value(file_time)) - kUnixEpochIn100ns) / 10000000LL;
}

void GetSystemTime(LPSYSTEMTIME time) {
    Now(false, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    Now(true, time);
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
    if (file_time == nullptr || system_time == nullptr || (Value(*file_time) >> 63) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t value = Value(*file_time);
    // Dividing before subtracting rounds down for times before 1970 too. Half a second before it,
    // value / 10000000 is 11644473599, so seconds is -1 and the milliseconds are 500, which gives
    // 23:59:59.500.
    auto seconds =
        static_cast<time_t>(static_cast<int64_t>(value / 10000000) - kUnixEpochIn100ns / 10000000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    *system_time = FromTm(tm, static_cast<int>((value / 10000) % 1000));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time) {
    if (system_time == nullptr || file_time == nullptr || system_time->wMonth < 1 ||
        system_time->wMonth > 12 || system_time->wDay < 1 || system_time->wDay > 31 ||
        system_time->wHour > 23 || system_time->wMinute > 59 || system_time->wSecond > 59 ||
        system_time->wMilliseconds > 999 || system_time->wYear < 1601 ||
        system_time->wYear > 30827) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::tm tm{};
    tm.tm_year = system_time->wYear - 1900;
    tm.tm_mon = system_time->wMonth - 1;
    tm.tm_mday = system_time->wDay;
    tm.tm_hour = system_time->wHour;
    tm.tm_min = system_time->wMinute;
    tm.tm_sec = system_time->wSecond;
    // timegm reads the fields as UTC and normalises them: 31 April becomes 1 May, so tm_mday
    // changes from 31 to 1 and the check below rejects the date.
    time_t seconds = timegm(&tm);
    if (tm.tm_mday != system_time->wDay) {  // 31 April and the like
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *file_time = KrlUnixTimeToFileTime(seconds, system_time->wMilliseconds * 1000000u);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_time) {
    if (file_time == nullptr || local_time == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // West of UTC the offset is negative; cast to uint64_t it wraps, and the addition modulo 2^64
    // then subtracts. For -18000 s the result is 180000000000 steps lower.
    long offset = LocalOffset(static_cast<time_t>(KrlFileTimeToUnixTime(*file_time)));
    *local_time = FromValue(Value(*file_time) +
                            static_cast<uint64_t>(static_cast<int64_t>(offset) * 10000000));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local_time, LPFILETIME file_time) {
    if (file_time == nullptr || local_time == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset is looked up with the local value read as if it were UTC, so this undoes
    // FileTimeToLocalFileTime exactly only when both lookups find the same offset.
    long offset = LocalOffset(static_cast<time_t>(KrlFileTimeToUnixTime(*local_time)));
    *file_time = FromValue(Value(*local_time) -
                           static_cast<uint64_t>(static_cast<int64_t>(offset) * 10000000));
    return TRUE;
}
