// CP_ACP (Windows-1252) over every byte and every unit, UTF-8 with malformed input, and the
// Windows result rules of both conversion functions.
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/text.h"

namespace {

// Windows-1252 bytes 0x80 to 0x9F as published; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned
// there and map to the C1 control of the same value here.
constexpr std::array<char16_t, 32> kExpected80To9F = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

// Outside 0x80 to 0x9F a byte equals its Unicode unit, so the table needs only 32 entries: 0x80
// takes entry 0, U+20AC, while 0xE9 stays U+00E9.
char16_t ExpectedUnit(int byte) {
    return byte >= 0x80 && byte < 0xA0 ? kExpected80To9F[byte - 0x80] : static_cast<char16_t>(byte);
}

TEST(CodePage, EveryByteMapsToItsCharacterAndBack) {
    for (int byte = 0; byte < 256; ++byte) {
        const char narrow = static_cast<char>(byte);
        WCHAR wide = 0;
        ASSERT_EQ(1, MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1)) << byte;
        EXPECT_EQ(ExpectedUnit(byte), wide) << byte;

        char back = 0;
        // Starts as TRUE so that the check below passes only if the call really clears it.
        BOOL used_default = TRUE;
        ASSERT_EQ(1, WideCharToMultiByte(CP_ACP, 0, &wide, 1, &back, 1, nullptr, &used_default))
            << byte;
        EXPECT_EQ(narrow, back) << byte;
        EXPECT_FALSE(used_default) << byte;
    }
}

TEST(CodePage, ExactlyTwoHundredFiftySixUnitsHaveAByte) {
    std::set<unsigned char> bytes;
    size_t mapped = 0;
    // Goes through all 65536 units, lone surrogates included, which must fall back to the default
    // character like other unmapped units.
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const WCHAR wide = static_cast<WCHAR>(unit);
        char narrow = 0;
        BOOL used_default = FALSE;
        // The flag decides, not the byte: the unit '#' maps to itself and must count as mapped,
        // though it looks just like the default character.
        ASSERT_EQ(1, WideCharToMultiByte(CP_ACP, 0, &wide, 1, &narrow, 1, "#", &used_default));
        if (!used_default) {
            ++mapped;
            bytes.insert(static_cast<unsigned char>(narrow));
        } else {
            EXPECT_EQ('#', narrow);
        }
    }
    EXPECT_EQ(256u, mapped);
    // The set catches what the first count can't: two units that share one byte would still count
    // as two mapped units, but leave fewer than 256 distinct bytes.
    EXPECT_EQ(256u, bytes.size());
    // Without a default character of the caller's own, U+0100 turns into '?', while U+20AC has
    // byte 0x80.
    EXPECT_EQ("A?\x80", Utf16ToAnsi(u"A\u0100\u20AC"));
}

TEST(CodePage, Utf8RoundTripAndMalformedInput) {
    // The literals are split before the b because a hex escape takes every hex digit that follows,
    // and b is one. U+1F600 covers the four-byte form, which is a surrogate pair in UTF-16.
    EXPECT_EQ(u"a\u20ACb\U0001F600", Utf8ToUtf16("a\xE2\x82\xAC"
                                                 "b\xF0\x9F\x98\x80"));
    EXPECT_EQ(
        "a\xE2\x82\xAC"
        "b\xF0\x9F\x98\x80",
        Utf16ToUtf8(u"a\u20ACb\U0001F600"));

    struct Case {
        std::string input;
        std::u16string expected;
    };
    // The number of marks matters: a cut-off but so far valid start such as E2 82 gives one mark,
    // while bytes that can't continue a sequence get one each. A0 can't follow ED, so ED A0 80
    // gives three.
    const std::vector<Case> malformed = {
        {"\xC0\x80", u"\uFFFD\uFFFD"},  // overlong
        {"x\xE2\x82", u"x\uFFFD"},      // truncated: one mark for the sequence
        {"\xE2\x82x", u"\uFFFDx"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\x80", u"\uFFFD"},                                // lone continuation
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : malformed) {
        EXPECT_EQ(c.expected, Utf8ToUtf16(c.input)) << c.input.size();
        WCHAR out[8];
        // Clears the error of the previous case, which would otherwise satisfy the check. Eight
        // units are enough for each expected text, so the failure can't come from the buffer size.
        SetLastError(0);
        EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.input.data(),
                                         static_cast<int>(c.input.size()), out, 8));
        EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    }

    // A lone high surrogate becomes U+FFFD, whose UTF-8 form is EF BF BD; the strict flag below
    // refuses a lone surrogate instead.
    EXPECT_EQ(
        "a\xEF\xBF\xBD"
        "b",
        Utf16ToUtf8(u"a\xD800"
                    u"b"));
    char out[8];
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xDC00", 1, out, 8, nullptr,
                                     nullptr));
    EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    BOOL used_default = FALSE;
    // UTF-8 has no use for a default character, so merely passing the pointer for the flag makes
    // the call fail.
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used_default));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CodePage, WindowsLengthAndBufferRules) {
    // -1 counts the terminator; size 0 asks for the size; too small fails.
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0));
    // The filler shows that the terminator was written and not there by chance.
    WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4));
    EXPECT_EQ(std::u16string(u"abc\0", 4), std::u16string(wide, 4));
    // With an explicit length no terminator is added or counted, so the result is 2 and not 3.
    EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, 0, "abc", 2, wide, 4));

    SetLastError(0);
    // Three letters and the terminator need 4 units, one more than is offered.
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // U+20AC takes 3 bytes and U+00E9 takes 2, so a buffer of 4 is one short in the call below.
    EXPECT_EQ(5, WideCharToMultiByte(CP_UTF8, 0, u"\u20AC\u00E9", 2, nullptr, 0, nullptr, nullptr));
    char narrow[4];
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"\u20AC\u00E9", 2, narrow, 4, nullptr, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());

    struct Failure {
        const char* what;
        // The call is stored and run later, so that the last error can be cleared right before it.
        std::function<int()> call;
        DWORD error;
    };
    // Each case breaks a single rule and has enough room for its output, so the expected error can
    // have only one cause.
    const std::vector<Failure> failures = {
        {"other code page", [&] { return MultiByteToWideChar(1250, 0, "a", 1, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"empty source", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 1, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"utf-8 flag",
         [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4); },
         ERROR_INVALID_FLAGS},
        {"acp flag",
         [&] { return WideCharToMultiByte(CP_ACP, 0x1000, u"a", 1, narrow, 4, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
    for (const Failure& failure : failures) {
        SetLastError(0);
        EXPECT_EQ(0, failure.call()) << failure.what;
        EXPECT_EQ(failure.error, GetLastError()) << failure.what;
    }
}

}  // namespace
