// The printf family with Windows semantics, on UTF-16 text.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "win32/text.h"

namespace {

enum class Size {
    Default,
    Short,
    Long,
    LongLong
};

// What one conversion says between its '%' and its type letter: flags, field width, precision and
// argument size.
struct FormatDirective {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none
    Size size = Size::Default;
};

// Expands one format. `wide_default` says whether plain %s and %c take wide text (wide formats)
// or narrow text (narrow formats).
class Formatter {
public:
    Formatter(bool wide_default, va_list args) : wide_default_(wide_default) {
        // Reading goes through a copy, so the caller's list isn't advanced. The copy needs exactly
        // one va_end, which is why the class can't be copied.
        va_copy(args_, args);
    }
    ~Formatter() { va_end(args_); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    std::u16string Run(std::u16string_view format) {
        size_t i = 0;
        while (i < format.size()) {
            if (format[i] != u'%') {
                out_.push_back(format[i++]);
                continue;
            }
            // The position of the '%' is kept so that a failed conversion can be copied whole: for
            // "%5q" the type letter is already consumed, and all three units go to the output.
            const size_t start = i++;
            if (!Conversion(format, i)) {
                // Unknown or incomplete conversion: copied as written.
                out_.append(format.substr(start, i - start));
            }
        }
        // The text is moved out, so a Formatter is good for a single Run.
        return std::move(out_);
    }

private:
    // Parses and expands the conversion after '%' at `i`, leaving `i` behind it; false when the
    // conversion is not known.
    bool Conversion(std::u16string_view format, size_t& i) {
        FormatDirective directive;
        ParseFlags(format, i, directive);
        ParseWidth(format, i, directive);
        ParsePrecision(format, i, directive);
        // A format that ends before its type letter, such as "%-5", also counts as unknown and is
        // copied as written. Arguments already taken by a '*' stay consumed.
        if (!ParseSize(format, i, directive) || i >= format.size()) {
            return false;
        }
        const char16_t type = format[i++];
        switch (type) {
        case u'%':
            // Takes no argument and ignores flags and width, so "%5%" gives a single percent sign.
            out_.push_back(u'%');
            return true;
        case u'd':
        case u'i':
            Signed(directive);
            return true;
        case u'u':
            Unsigned(directive, UnsignedArgument(directive), 10, false);
            return true;
        case u'x':
        case u'X':
            Unsigned(directive, UnsignedArgument(directive), 16, type == u'X');
            return true;
        case u'p':
            Pointer(directive);
            return true;
        case u'f':
            Fixed(directive);
            return true;
        case u'c':
        case u'C':
            Character(directive, IsWide(directive, type == u'c'));
            return true;
        case u's':
        case u'S':
            String(directive, IsWide(directive, type == u's'));
            return true;
        default:
            return false;
        }
    }

    void ParseFlags(std::u16string_view format, size_t& i, FormatDirective& directive) {
        for (; i < format.size(); ++i) {
            switch (format[i]) {
            case u'-':
                directive.left = true;
                break;
            case u'+':
                directive.plus = true;
                break;
            case u' ':
                directive.space = true;
                break;
            case u'#':
                directive.alternate = true;
                break;
            // Flags are parsed before the width, so a leading 0 always lands here: "%08x" sets
            // zero and then reads width 8.
            case u'0':
                directive.zero = true;
                break;
            default:
                return;
            }
        }
    }

    // Returns 0 when there are no digits, and sticks at INT_MAX instead of overflowing. With value
    // 214748364, a next digit 7 still fits and gives 2147483647; for 8 the limit is 214748363, so
    // the result is INT_MAX.
    static int ParseNumber(std::u16string_view format, size_t& i) {
        int value = 0;
        for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
            const int digit = format[i] - u'0';
            value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
        }
        return value;
    }

    void ParseWidth(std::u16string_view format, size_t& i, FormatDirective& directive) {
        if (i < format.size() && format[i] == u'*') {
            ++i;
            const int width = va_arg(args_, int);
            // A negative '*' width means left alignment with the absolute value, so -8 acts like
            // "%-8". INT_MIN has no positive counterpart and is replaced by INT_MAX.
            directive.left |= width < 0;
            directive.width = width == INT_MIN ? INT_MAX : (width < 0 ? -width : width);
        } else {
            directive.width = ParseNumber(format, i);
        }
    }

    void ParsePrecision(std::u16string_view format, size_t& i, FormatDirective& directive) {
        if (i >= format.size() || format[i] != u'.') {
            return;
        }
        ++i;
        if (i < format.size() && format[i] == u'*') {
            ++i;
            const int precision = va_arg(args_, int);
            // A negative '*' precision counts as none given.
            directive.precision = precision < 0 ? -1 : precision;
        } else {
            // A lone '.' gives precision 0, which differs from the -1 of a missing precision.
            directive.precision = ParseNumber(format, i);
        }
    }

    static bool ParseSize(std::u16string_view format, size_t& i, FormatDirective& directive) {
        const std::u16string_view rest = format.substr(i);
        // The longer prefixes are tested first, since "l" would also match the start of "ll". An
        // 'I' without 64 fails with `i` still on it, so Run copies the '%' and then treats the
        // rest as plain text, taking no argument for it.
        if (rest.starts_with(u"I64") || rest.starts_with(u"ll")) {
            directive.size = Size::LongLong;
            i += rest[0] == u'I' ? 3 : 2;
        } else if (rest.starts_with(u"l")) {
            directive.size = Size::Long;
            ++i;
        } else if (rest.starts_with(u"h")) {
            directive.size = Size::Short;
            ++i;
        } else if (rest.starts_with(u"I")) {
            return false;
        }
        return true;
    }

    // An explicit size wins: %ls is wide and %hs narrow in both families. Otherwise the lower-case
    // letter follows the format's own width and the upper-case one is the opposite, so %S is
    // narrow in a wide format and wide in a narrow one.
    bool IsWide(const FormatDirective& directive, bool lower_case) const {
        if (directive.size == Size::Long)
            return true;
        if (directive.size == Size::Short)
            return false;
        return lower_case == wide_default_;
    }

    // Long falls under default and reads 32 bits, because long is 32 bits on Windows even where
    // the host's is 64. Reading the host's long here would not match callers that pass a DWORD.
    // Short arguments arrive promoted to int and are cut back, so 0x12345 with %hx prints 2345.
    unsigned long long UnsignedArgument(const FormatDirective& directive) {
        switch (directive.size) {
        case Size::LongLong:
            return va_arg(args_, unsigned long long);
        case Size::Short:
            return static_cast<unsigned short>(va_arg(args_, unsigned int));
        default:
            return va_arg(args_, unsigned int);
        }
    }

    // Same sizes as UnsignedArgument, but the cut to short keeps the sign: 40000 with %hd prints
    // -25536.
    long long SignedArgument(const FormatDirective& directive) {
        switch (directive.size) {
        case Size::LongLong:
            return va_arg(args_, long long);
        case Size::Short:
            return static_cast<short>(va_arg(args_, int));
        default:
            return va_arg(args_, int);
        }
    }

    void Signed(const FormatDirective& directive) {
        const long long value = SignedArgument(directive);
        // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude
        // 2^63 has no signed form.
        const unsigned long long magnitude = value < 0
                                                 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        // A minus sign takes precedence over the plus flag, and plus over space.
        const char16_t* sign = value < 0         ? u"-"
                               : directive.plus  ? u"+"
                               : directive.space ? u" "
                                                 : u"";
        Integer(directive, sign, Digits(magnitude, 10, false, directive.precision));
    }

    void Unsigned(const FormatDirective& directive, unsigned long long value, unsigned base,
                  bool upper) {
        const char16_t* prefix = u"";
        // Zero gets no prefix even with '#', as in C.
        if (base == 16 && directive.alternate && value != 0) {
            prefix = upper ? u"0X" : u"0x";
        }
        Integer(directive, prefix, Digits(value, base, upper, directive.precision));
    }

    // %f: the C library's digits (its locale's decimal point, as the Windows runtime's), then the
    // layer's own sign and padding.
    void Fixed(const FormatDirective& directive) {
        const double value = va_arg(args_, double);
        // The cap keeps the text inside the buffer: the largest double has 309 digits before the
        // point, and with the point and 64 decimals that makes 374 characters.
        const int precision = directive.precision < 0 ? 6 : std::min(directive.precision, 64);
        char digits[400];
        const int length =
            std::snprintf(digits, sizeof digits, directive.alternate ? "%#.*f" : "%.*f", precision,
                          value < 0 ? -value : value);
        const char16_t* sign = std::signbit(value) ? u"-"
                               : directive.plus    ? u"+"
                               : directive.space   ? u" "
                                                   : u"";
        std::u16string text;
        for (int i = 0; i < length && i < static_cast<int>(sizeof digits) - 1; ++i) {
            text += static_cast<char16_t>(static_cast<unsigned char>(digits[i]));
        }
        FormatDirective padded = directive;
        // The precision is already used up by the decimals. Left in place, it would make Integer
        // drop zero padding; cleared, "%08.2f" with 3.14159 gives 00003.14.
        padded.precision = -1;
        Integer(padded, sign, text);
    }

    // Prints upper-case hex at the full pointer width without a prefix: with 8-byte pointers, 0x1F
    // becomes 000000000000001F. A precision in the format is ignored, while width and flags still
    // apply.
    void Pointer(const FormatDirective& directive) {
        const auto value = reinterpret_cast<uintptr_t>(va_arg(args_, void*));
        FormatDirective pointer = directive;
        pointer.precision = -1;
        Integer(pointer, u"", Digits(value, 16, true, 2 * sizeof(void*)));
    }

    // Puts digits in front from the lowest up, then fills with zeros to the precision: 255 in base
    // 16 with precision 4 gives 00ff. The loop yields nothing for 0, so the default minimum of 1
    // supplies its single digit, and an explicit precision 0 leaves the text empty.
    static std::u16string Digits(unsigned long long value, unsigned base, bool upper,
                                 int precision) {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        std::u16string text;
        for (; value != 0; value /= base) {
            text.insert(text.begin(), static_cast<char16_t>(digits[value % base]));
        }
        const size_t minimum = precision < 0 ? 1 : static_cast<size_t>(precision);
        if (text.size() < minimum) {
            text.insert(0, minimum - text.size(), u'0');
        }
        return text;
    }

    // Sign or prefix, then digits; zero padding goes between them.
    void Integer(const FormatDirective& directive, std::u16string_view prefix,
                 const std::u16string& digits) {
        const size_t length = prefix.size() + digits.size();
        // Comparing first keeps the unsigned subtraction from wrapping when the text is already
        // wider than the field.
        const size_t pad =
            static_cast<size_t>(directive.width) > length ? directive.width - length : 0;
        // Left alignment overrides the zero flag, and so does a given precision. For -5, "%05d"
        // gives -0005, while "%08.3d" gives four spaces and then -005.
        if (directive.left) {
            out_.append(prefix).append(digits).append(pad, u' ');
        } else if (directive.zero && directive.precision < 0) {
            out_.append(prefix).append(pad, u'0').append(digits);
        } else {
            out_.append(pad, u' ').append(prefix).append(digits);
        }
    }

    void Character(const FormatDirective& directive, bool wide) {
        // A character passed through "..." arrives promoted to int, so both widths are read the
        // same way and narrowed afterwards.
        const int value = va_arg(args_, int);
        const char narrow = static_cast<char>(value);
        const std::u16string unit =
            wide ? std::u16string(1, static_cast<char16_t>(value)) : AnsiToUtf16({&narrow, 1});
        Padded(directive, unit);
    }

    void String(const FormatDirective& directive, bool wide) {
        // The precision limits how much of the source is read, so an array without a terminator is
        // fine as long as it holds that many units.
        const size_t limit =
            directive.precision < 0 ? SIZE_MAX : static_cast<size_t>(directive.precision);
        std::u16string text;
        if (wide) {
            const auto* value = va_arg(args_, const char16_t*);
            text = value == nullptr ? u"(null)" : std::u16string(value, Length(value, limit));
        } else {
            const auto* value = va_arg(args_, const char*);
            text = value == nullptr ? u"(null)" : AnsiToUtf16({value, Length(value, limit)});
        }
        Padded(directive, text.substr(0, limit));
    }

    // Length up to the terminator, reading no further than `limit` units.
    template <class Unit>
    static size_t Length(const Unit* text, size_t limit) {
        size_t n = 0;
        while (n < limit && text[n] != 0) {
            ++n;
        }
        return n;
    }

    void Padded(const FormatDirective& directive, std::u16string_view text) {
        const size_t pad =
            static_cast<size_t>(directive.width) > text.size() ? directive.width - text.size() : 0;
        if (directive.left) {
            out_.append(text).append(pad, u' ');
        } else {
            // The zero flag works for text as well: "%05s" with ab gives 000ab.
            out_.append(pad, directive.zero ? u'0' : u' ').append(text);
        }
    }

    const bool wide_default_;
    // Each va_arg moves this list on, so a conversion that reads the wrong size or skips its
    // argument shifts everything after it.
    va_list args_;
    std::u16string out_;
};

// The counted forms' result rules (see text.h); a null buffer with count 0 answers the length.
template <class Unit>
int CopyCounted(const std::basic_string<Unit>& text, Unit* buffer, size_t count) {
    if (buffer == nullptr && count == 0) {
        return text.size() > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(text.size());
    }
    // A terminator is written only when there is room to spare. For abc, count 4 stores it with a
    // terminator and returns 3, count 3 stores it without one and returns 3, and count 2 stores ab
    // without one and returns -1.
    if (text.size() < count) {
        std::memcpy(buffer, text.data(), text.size() * sizeof(Unit));
        buffer[text.size()] = 0;
        return static_cast<int>(text.size());
    }
    std::memcpy(buffer, text.data(), count * sizeof(Unit));
    return text.size() == count && count <= static_cast<size_t>(INT_MAX) ? static_cast<int>(count)
                                                                         : -1;
}

// Makes a null format behave like an empty one, since building a view from a null pointer is
// undefined.
std::u16string_view View(const WCHAR* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

std::u16string FormatWideV(const WCHAR* format, va_list args) {
    return Formatter(true, args).Run(View(format));
}

std::u16string FormatWide(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatWideV(format, args);
    va_end(args);
    return text;
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args) {
    return CopyCounted(FormatWideV(format, args), buffer, count);
}

int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return result;
}

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
    const std::u16string wide_format = AnsiToUtf16(format == nullptr ? "" : format);
    // The text is converted to ANSI before it is counted, so `count` and the result are in bytes.
    // Characters without an ANSI byte have become '?' by then.
    return CopyCounted(Utf16ToAnsi(Formatter(false, args).Run(wide_format)), buffer, count);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return result;
}
