// The wide and narrow printf family: conversions, flags, width, precision, sizes and the counted
// forms' result rules.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/text.h"

namespace {

struct Row {
    std::u16string expected;
    std::u16string actual;
};

std::string Show(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

TEST(WideFormat, ConversionsFlagsWidthPrecisionAndSizes) {
    const char unterminated[3] = {'a', 'b', 'c'};
    const std::vector<Row> rows = {
        // Text kinds: %s wide in a wide format, %S and %hs narrow (bytes as Windows-1252), %ls wide.
        {u"[abc]", FormatWide(u"[%s]", u"abc")},
        {u"x\u20ACy", FormatWide(u"%S", "x\x80y")},
        {u"x\u0178y", FormatWide(u"%hs", "x\x9Fy")},
        {u"\u03A9", FormatWide(u"%ls", u"\u03A9")},
        {u"\u03A9\u20AC\u20AC\u03A9",
         FormatWide(u"%c%C%hc%lc", u'\u03A9', '\x80', '\x80', u'\u03A9')},
        {u"(null)|(null)", FormatWide(u"%s|%S", static_cast<const WCHAR*>(nullptr),
                                      static_cast<const char*>(nullptr))},
        // Strings: precision cuts, width pads, '0' pads with zeros, '-' pads to the right.
        {u"ab", FormatWide(u"%.2s", u"abcdef")},
        {u"abc", FormatWide(u"%.3S", unterminated)},
        {u"    ab|ab    |000ab", FormatWide(u"%6.2s|%-6.2s|%05s", u"abc", u"abc", u"ab")},
        {u"ab|abcdef", FormatWide(u"%.*s|%.*s", 2, u"abcdef", -1, u"abcdef")},
        {u"   x|x   ", FormatWide(u"%4c|%-4c", u'x', u'x')},
        // Integers.
        {u"42|-42|+42| 42|+0", FormatWide(u"%d|%i|%+d|% d|%+d", 42, -42, 42, 42, 0)},
        {u"   42|42   |00042|-0042|42   ",
         FormatWide(u"%5d|%-5d|%05d|%05d|%-05d", 42, 42, 42, -42, 42)},
        {u"  042|042|", FormatWide(u"%5.3d|%.3d|%.0d", 42, 42, 0)},
        {u"  042", FormatWide(u"%05.3d", 42)},
        {u"   42|42   ", FormatWide(u"%*d|%*d", 5, 42, -5, 42)},
        {u"4294967295|ffffffff|FFFFFFFF", FormatWide(u"%u|%x|%X", -1, -1, -1)},
        {u"0xff|0XFF|0|0x00ff", FormatWide(u"%#x|%#X|%#x|%#06x", 255, 255, 0, 255)},
        {u"-1|65535|1", FormatWide(u"%hd|%hu|%hu", 65535, 65535, 65537)},
        {u"-2147483648|4294967295", FormatWide(u"%ld|%lu", INT_MIN, UINT_MAX)},
        {u"-9223372036854775808|18446744073709551615",
         FormatWide(u"%lld|%I64u", LLONG_MIN, ULLONG_MAX)},
        {u"FFFFFFFFFFFFFFFF|123456789abc", FormatWide(u"%I64X|%llx", ~0ull, 0x123456789ABCull)},
        // Fixed point: a frequency as "%.1f", rounding, sign, width and zero padding.
        {u"2437.0|5.2|-0.5|0.000000", FormatWide(u"%.1f|%.1f|%.1f|%f", 2437.0, 5.249, -0.45, 0.0)},
        {u"  +1.50|-01.50|2.", FormatWide(u"%+7.2f|%06.2f|%#.0f", 1.5, -1.5, 2.0)},
        {u"0000000000001234|  0000000000001234",
         FormatWide(u"%p|%18p", reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x1234))},
        // %% and conversions this formatter does not know: copied as written, no argument taken.
        {u"100%", FormatWide(u"100%%")},
        {u"%n 5|%q|%I32d|%", FormatWide(u"%n %d|%q|%I32d|%", 5)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Show(row.expected), Show(row.actual));
    }
}

TEST(WideFormat, NarrowFormatTakesNarrowStringsAndConvertsWideOnes) {
    char buffer[64];
    const int length = _snprintf(buffer, sizeof(buffer), "%s|%S|%ls|%c|%C|%5.1s", "a\x80",
                                 u"\u20AC\u03A9", u"\u20AC", 'x', u'\u0178', "yz");
    EXPECT_EQ(std::string("a\x80|\x80?|\x80|x|\x9F|    y"), std::string(buffer));
    EXPECT_EQ(static_cast<int>(std::string(buffer).size()), length);
}

// Windows' counted result: len < count terminates; len == count fills without terminator;
// len > count writes count units, no terminator, and answers -1.
TEST(WideFormat, CountedFormsFollowWindowsResultRules) {
    struct Case {
        size_t count;
        int result;
        std::u16string written;  // the buffer's first count units, terminator included if any
    };
    const std::vector<Case> cases = {
        {6, 4, std::u16string(u"abcd\0#", 6)},
        {5, 4, std::u16string(u"abcd\0", 5)},
        {4, 4, u"abcd"},
        {3, -1, u"abc"},
        {0, -1, u""},
    };
    for (const Case& c : cases) {
        WCHAR buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(c.result, _snwprintf(buffer, c.count, u"%s", u"abcd")) << c.count;
        EXPECT_EQ(Show(c.written), Show(std::u16string(buffer, c.count))) << c.count;
        EXPECT_EQ(u'#', buffer[c.count]) << "wrote past count " << c.count;
    }
    EXPECT_EQ(4, _snwprintf(nullptr, 0, u"%s", u"abcd"));

    char narrow[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(-1, _snprintf(narrow, 3, "%d", 1234));
    EXPECT_EQ("123#", std::string(narrow, 4));
    EXPECT_EQ(3, _snprintf(narrow, 3, "%d", 123));
    EXPECT_EQ("123#", std::string(narrow, 4));
}

}  // namespace
