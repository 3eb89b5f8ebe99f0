// UTF-16 string helpers.
#include <vector>

#include <gtest/gtest.h>

#include "win32/text.h"

namespace {

// Checks the UTF-16 compare and length helpers; Sign reduces a compare result to -1, 0 or 1, so
// the tables depend on its direction and not its size.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(WideString, CaseInsensitiveCompareFoldsToLowerCaseLikeTheCLocale) {
    struct Case {
        const WCHAR* left;
        const WCHAR* right;
        int sign;
    };
    const std::vector<Case> cases = {
        {u"System32", u"SYSTEM32", 0},
        {u"abc", u"abd", -1},
        {u"abc", u"ab", 1},
        {u"_", u"A", -1},            // '_' (0x5F) sorts before 'a', not after 'A'
        {u"\u00C4", u"\u00E4", -1},  // only A-Z fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sign, Sign(wcsicmp16(c.left, c.right))) << Utf16ToUtf8(c.left);
    }
    // Ten units end before the second backslash; twelve reach the differing x and y.
    EXPECT_EQ(0, wcsnicmp16(u"C:\\WINDOWS\\x", u"c:\\windows\\y", 10));
    EXPECT_NE(0, wcsnicmp16(u"C:\\WINDOWS\\x", u"c:\\windows\\y", 12));
    // The count exceeds both texts, so comparing ends at their terminators.
    EXPECT_EQ(0, wcsnicmp16(u"ab", u"AB", 5));
    EXPECT_EQ(3u, wcslen16(u"abc"));
}

}  // namespace
