// Date and time texts in the locale of the process's environment.
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>

#include "win32/errors.h"
#include "win32/text.h"
#include "win32/time.h"

namespace {

// Windows' en-US shapes have no leading zeros on month, day and hour.
std::string WithoutLeadingZeros(std::string text) {
    // Drops at most one zero per field, and only when a digit follows: "03/05/2024" gives
    // "3/5/2024" and "00:05" gives "0:05". The test looks at the source text, not at `out`, so the
    // digit after a dropped zero doesn't start a field. ':' is no separator here, so minutes and
    // seconds keep both digits.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool starts_field = i == 0 || text[i - 1] == '/' || text[i - 1] == ' ';
        if (starts_field && text[i] == '0' && i + 1 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            continue;
        }
        out += text[i];
    }
    return out;
}

// The C library's text of `time` with `format` in the environment's LC_TIME locale; in the C
// locale `c_format` instead (Windows' en-US shapes).
std::string Strftime(const SYSTEMTIME& time, const char* format, const char* c_format) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so March 2024 is tm_year 124 and tm_mon 2. The
    // day of the week starts at Sunday = 0 in both records.
    tm.tm_year = time.wYear - 1900;
    tm.tm_mon = time.wMonth - 1;
    tm.tm_mday = time.wDay;
    tm.tm_hour = time.wHour;
    tm.tm_min = time.wMinute;
    tm.tm_sec = time.wSecond;
    tm.tm_wday = time.wDayOfWeek;
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    // newlocale doesn't tell which locale the environment chose, so the variables are looked up
    // again in the C library's order of precedence, an empty one counting as unset. A name such as
    // "C.UTF-8" counts as the C locale too.
    const char* lc = std::getenv("LC_ALL");
    if (lc == nullptr || *lc == 0) {
        lc = std::getenv("LC_TIME");
    }
    if (lc == nullptr || *lc == 0) {
        lc = std::getenv("LANG");
    }
    bool c_locale = lc == nullptr || *lc == 0 || std::string(lc) == "C" ||
                    std::string(lc) == "POSIX" || std::string(lc).rfind("C.", 0) == 0;
    char buffer[256];
    size_t length = strftime_l(buffer, sizeof buffer, c_locale ? c_format : format, &tm, locale);
    if (locale != static_cast<locale_t>(nullptr)) {
        freelocale(locale);
    }
    std::string text(buffer, length);
    return c_locale ? WithoutLeadingZeros(text) : text;
}

// Sizes are in UTF-16 units and include the terminator, both in the query with size 0 and on
// success: "3/5/2024" gives 9. The callers have already refused a negative size.
int Deliver(const std::string& utf8, LPWSTR out, int size) {
    std::u16string text = Utf8ToUtf16(utf8);
    int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) {
        return needed;
    }
    if (out == nullptr || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return needed;
}

// The conversion to a file time serves only as a range check; its result is dropped. A null time
// means now, in local time.
bool Resolve(const SYSTEMTIME* time, SYSTEMTIME& resolved) {
    if (time == nullptr) {
        GetLocalTime(&resolved);
        return true;
    }
    FILETIME check;
    resolved = *time;
    return SystemTimeToFileTime(time, &check) != FALSE;
}

}  // namespace

int GetDateFormatW(LCID /*locale*/, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                   LPWSTR date, int size) {
    SYSTEMTIME resolved;
    if (format != nullptr || size < 0 || !Resolve(time, resolved)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text = (flags & DATE_LONGDATE) != 0
                           ? Strftime(resolved, "%A %d %B %Y", "%A, %B %d, %Y")
                           : Strftime(resolved, "%x", "%m/%d/%Y");
    return Deliver(text, date, size);
}

int GetTimeFormatW(LCID /*locale*/, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                   LPWSTR text, int size) {
    SYSTEMTIME resolved;
    if (format != nullptr || size < 0 || !Resolve(time, resolved)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool seconds = (flags & TIME_NOSECONDS) == 0;
    // Without seconds both shapes are the same 24-hour text; the C locale then only loses the
    // hour's leading zero, so 09:05 gives 9:05.
    std::string made = Strftime(resolved, seconds ? "%X" : "%H:%M", seconds ? "%H:%M:%S" : "%H:%M");
    return Deliver(made, text, size);
}
