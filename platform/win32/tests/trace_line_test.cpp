// The trace-line cut rule at its boundary.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/text.h"

namespace {

// Tests the cut rule on two levels: CutToUnits gets finished text of a known length, while Compose
// packs its variadic arguments into a va_list so that FormatTraceLine can be called with literal
// formats. Both answer a CutLine holding the text and whether it was cut.
CutLine Compose(size_t units, ExactFill exact_fill, const WCHAR* prefix, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    CutLine line = FormatTraceLine(units, exact_fill, prefix, format, args);
    va_end(args);
    return line;
}

TEST(TraceLine, CutsAtTheBufferSizeAndAppendsTheMark) {
    struct Case {
        size_t length;
        ExactFill exact_fill;
        bool cut;
    };
    // The limit is 10 units, so only length 10 tells the modes apart: Fits keeps it whole, Cuts
    // marks it.
    const std::vector<Case> cases = {
        {9, ExactFill::Fits, false}, {10, ExactFill::Fits, false}, {11, ExactFill::Fits, true},
        {9, ExactFill::Cuts, false}, {10, ExactFill::Cuts, true},  {11, ExactFill::Cuts, true},
    };
    for (const Case& c : cases) {
        std::u16string line;
        for (size_t i = 0; i < c.length; ++i) {
            line.push_back(static_cast<char16_t>(u'a' + i));
        }
        const CutLine result = CutToUnits(line, 10, c.exact_fill);
        EXPECT_EQ(c.cut, result.cut) << c.length;
        EXPECT_EQ(c.cut ? line.substr(0, 10) + u" ...\n" : line, result.text) << c.length;
    }
}

TEST(TraceLine, PrefixCountsInsideTheBuffer) {
    const std::u16string text(2000, u'x');
    const CutLine line = Compose(1024, ExactFill::Fits, u"ERROR: ", u"%s", text.c_str());
    ASSERT_TRUE(line.cut);
    // The 7 prefix units leave room for 1017 of the 2000 x's (7 + 1017 = 1024); the 5-unit mark
    // comes on top, giving 1029.
    EXPECT_EQ(1029u, line.text.size());
    EXPECT_EQ(u"ERROR: " + std::u16string(1017, u'x') + u" ...\n", line.text);

    const CutLine whole = Compose(1024, ExactFill::Fits, nullptr, u"%d items\n", 3);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(u"3 items\n", whole.text);
}

}  // namespace
