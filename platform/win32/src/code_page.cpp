// Windows-1252 (CP_ACP) and UTF-8 conversion with Windows' MultiByteToWideChar and
// WideCharToMultiByte semantics.
#include <array>
#include <climits>
#include <cstring>

#include "win32/errors.h"
#include "win32/text.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Bytes 0x80 to 0x9F; the five unassigned bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes outside 0x80 to 0x9F keep their value as a unit, since Windows-1252 agrees with Latin-1
// there: 0xE9 stays U+00E9, while 0x80 is looked up and gives U+20AC. Every byte has a unit, so
// this direction can't fail.
char16_t AnsiByteToUnit(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t{byte};
}

// The byte of a unit, or -1 when Windows-1252 has no such character.
int UnitToAnsiByte(char16_t unit) {
    // The table comes first because it also holds units inside 0x80 to 0x9F, which the ranges
    // below refuse. U+20AC is entry 0 and gives 0x80, U+0081 is entry 1 and gives 0x81, whereas
    // U+0080 is in neither place and gives -1.
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            return static_cast<int>(0x80 + i);
        }
    }
    return unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF) ? unit : -1;
}

// Yields exactly one byte per unit, so a surrogate pair turns into two default characters.
// used_default is set but not cleared here, so the caller must start it at false.
std::string EncodeAnsi(std::u16string_view text, char default_char, bool& used_default) {
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        const int byte = UnitToAnsiByte(unit);
        used_default |= byte < 0;
        out.push_back(byte < 0 ? default_char : static_cast<char>(byte));
    }
    return out;
}

// Length of the UTF-8 sequence a lead byte starts and the allowed range of its second byte
// (excludes overlong forms, surrogates and code points above U+10FFFF); 0 for an invalid lead.
struct Utf8Lead {
    int length;
    unsigned char second_low;
    unsigned char second_high;
};

// Examples of what the second-byte ranges keep out: 0xE0 0x80 would encode a value below U+0800,
// 0xED 0xA0 a surrogate and 0xF4 0x90 a value above U+10FFFF. 0xC0 and 0xC1 could start only
// overlong forms and are no leads at all. Later bytes need no special range; DecodeUtf8 checks
// them against 0x80 to 0xBF.
Utf8Lead LeadOf(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

void AppendCodePoint(std::u16string& out, char32_t code_point) {
    if (code_point < 0x10000) {
        out.push_back(static_cast<char16_t>(code_point));
    } else {
        // Splits the 20 bits left after the subtraction into two halves of 10: U+1F600 becomes
        // 0xF600, whose upper half 0x3D gives 0xD83D and lower half 0x200 gives 0xDE00.
        code_point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    }
}

// Each malformed sequence (its longest valid prefix, or one byte) becomes one U+FFFD.
std::u16string DecodeUtf8(std::string_view text, bool& invalid) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        const Utf8Lead shape = LeadOf(lead);
        // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3 and 0x07
        // for 4. For length 0 the value is not used.
        char32_t code_point = lead & (0x7F >> shape.length);
        int taken = 1;
        // Stops at the first byte that does not fit and leaves it unread, so it is decoded afresh
        // as a possible lead: 0xE2 0x82 0x41 gives U+FFFD and then 'A'. In 0xE0 0x80 the second
        // byte is refused at once, and each of the two bytes gives its own U+FFFD.
        while (shape.length > 0 && taken < shape.length && i < text.size()) {
            const auto next = static_cast<unsigned char>(text[i]);
            const bool fits = taken == 1 ? next >= shape.second_low && next <= shape.second_high
                                         : next >= 0x80 && next <= 0xBF;
            if (!fits) {
                break;
            }
            code_point = (code_point << 6) | (next & 0x3F);
            ++taken;
            ++i;
        }
        if (shape.length == 0 || taken < shape.length) {
            invalid = true;
            out.push_back(kReplacement);
        } else {
            AppendCodePoint(out, code_point);
        }
    }
    return out;
}

// Expects a code point up to U+10FFFF that is no surrogate; EncodeUtf8 sees to both. U+20AC, for
// example, takes the three-byte form and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// A lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text, bool& invalid) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low_follows =
            i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (high && low_follows) {
            // Joins the pair and moves past its low half, so the loop doesn't meet it again as a
            // lone surrogate: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            invalid = true;
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// A negative length means the source ends at its first zero unit. An explicit length is taken as
// it is, zero units inside the text included, and no terminator is then added to the result.
template <class Unit>
size_t SourceLength(const Unit* source, int length) {
    if (length >= 0) {
        return static_cast<size_t>(length);
    }
    size_t n = 0;
    while (source[n] != 0) {
        ++n;
    }
    return n + 1;  // the terminator is converted too
}

// Windows' result rules: capacity 0 answers the size needed; too small fails.
template <class Unit>
int CopyOut(const std::basic_string<Unit>& converted, Unit* destination, int capacity) {
    if (converted.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int size = static_cast<int>(converted.size());
    // Tested before the size check so that a query with capacity 0 succeeds; the destination may
    // be null then and is not touched.
    if (capacity == 0) {
        return size;
    }
    if (size > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(destination, converted.data(), converted.size() * sizeof(Unit));
    return size;
}

// -1 is the one negative length accepted. Length 0 is refused, so a valid call converts at least
// one unit and a result of 0 can only mean failure.
template <class Source, class Destination>
bool ArgumentsValid(const Source* source, int source_length, const Destination* destination,
                    int capacity) {
    if (source == nullptr || source_length == 0 || source_length < -1 || capacity < 0 ||
        (capacity > 0 && destination == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

int FailFlags() {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
}

int FailTranslation() {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes,
                        LPWSTR destination, int destination_units) {
    // Must come before the view is built, because SourceLength reads through the pointer when the
    // length is -1.
    if (!ArgumentsValid(source, source_bytes, destination, destination_units)) {
        return 0;
    }
    const std::string_view text(source, SourceLength(source, source_bytes));
    if (code_page == CP_ACP) {
        if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) {
            return FailFlags();
        }
        return CopyOut(AnsiToUtf16(text), destination, destination_units);
    }
    if (code_page == CP_UTF8) {
        if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
            return FailFlags();
        }
        bool invalid = false;
        const std::u16string converted = DecodeUtf8(text, invalid);
        if (invalid && (flags & MB_ERR_INVALID_CHARS) != 0) {
            return FailTranslation();
        }
        return CopyOut(converted, destination, destination_units);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_units,
                        LPSTR destination, int destination_bytes, LPCSTR default_char,
                        LPBOOL used_default_char) {
    if (!ArgumentsValid(source, source_units, destination, destination_bytes)) {
        return 0;
    }
    const std::u16string_view text(source, SourceLength(source, source_units));
    if (code_page == CP_ACP) {
        if ((flags & ~WC_NO_BEST_FIT_CHARS) != 0) {
            return FailFlags();
        }
        bool used_default = false;
        const std::string converted =
            EncodeAnsi(text, default_char != nullptr ? *default_char : '?', used_default);
        // Set before CopyOut, so a size query or a call with too small a buffer reports it as
        // well.
        if (used_default_char != nullptr) {
            *used_default_char = used_default ? TRUE : FALSE;
        }
        return CopyOut(converted, destination, destination_bytes);
    }
    if (code_page == CP_UTF8) {
        // UTF-8 can encode every code point, so there is no use for a default character; as on
        // Windows, both arguments must be null here.
        if (default_char != nullptr || used_default_char != nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
            return FailFlags();
        }
        bool invalid = false;
        const std::string converted = EncodeUtf8(text, invalid);
        if (invalid && (flags & WC_ERR_INVALID_CHARS) != 0) {
            return FailTranslation();
        }
        return CopyOut(converted, destination, destination_bytes);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// Malformed sequences come out as U+FFFD without any notice to the caller. Empty text is fine
// here, unlike in MultiByteToWideChar, and no terminator is added.
std::u16string Utf8ToUtf16(std::string_view text) {
    bool invalid = false;
    return DecodeUtf8(text, invalid);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    bool invalid = false;
    return EncodeUtf8(text, invalid);
}

std::u16string AnsiToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char byte : text) {
        out.push_back(AnsiByteToUnit(static_cast<unsigned char>(byte)));
    }
    return out;
}

// A unit that Windows-1252 lacks becomes '?', and the caller isn't told.
std::string Utf16ToAnsi(std::u16string_view text) {
    bool used_default = false;
    return EncodeAnsi(text, '?', used_default);
}
