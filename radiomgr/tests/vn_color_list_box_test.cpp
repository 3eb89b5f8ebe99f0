// The colour list box on the headless back end: line colours as drawn, measuring, the extent.
#include <gtest/gtest.h>

#include "vn_color_list_box.h"
#include "window/headless.h"

namespace {

// Fills the list box in a dialog without a screen and paints it onto a recording surface, so that
// colour, text and position of each run can be compared exactly. The dialog's data exchange
// attaches the list object to its control during Create, which is why the fixture creates the
// dialog before a test adds lines. A line's colour travels from the add call through its item data
// to the paint, where 0 means the window-text colour.
class ResultsDialog : public CDialog {
public:
    ResultsDialog() : CDialog(200) {}
    VnColorListBox results;
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, 1217, results); }
};

class ColorListBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before and after each test, as the headless back end is shared by the tests and
        // one of them changes a system colour.
        KrlHeadless().Reset();
        ASSERT_TRUE(dialog_.Create(200));
        // Without a handle the data exchange did not attach the list, and the tests would have
        // nothing to work on.
        ASSERT_NE(nullptr, list().m_hWnd);
    }
    void TearDown() override {
        dialog_.DestroyWindow();
        KrlHeadless().Reset();
    }
    VnColorListBox& list() { return dialog_.results; }
    // The runs drawn for every line, as a paint of the whole list would draw them.
    std::vector<KrlRecordingSurface::Run> Paint() {
        KrlRecordingSurface surface;
        KrlPaintOwnerDrawList(list(), surface, 0, 369, 195);
        EXPECT_TRUE(surface.fills.empty()) << "no selection highlight";
        return surface.runs;
    }

    ResultsDialog dialog_;
};

TEST_F(ColorListBox, ColouredLineIsRedAndAnUncolouredOneTakesTheWindowTextColour) {
    EXPECT_EQ(0, list().AddColoredLine(u"Ping 192.168.1.1 failed", 0x0000FF));
    EXPECT_EQ(1, list().AddLine(u"Ping 192.168.1.1 passed"));
    EXPECT_EQ(1, list().GetCurSel()) << "the last line is selected";
    EXPECT_EQ(0x0000FFu, list().GetItemData(0));
    EXPECT_EQ(0u, list().GetItemData(1));

    auto runs = Paint();
    ASSERT_EQ(2u, runs.size());
    // The same red as 0x0000FF above, since RGB puts red in the low byte.
    EXPECT_EQ(RGB(255, 0, 0), runs[0].colour);
    EXPECT_EQ(u"Ping 192.168.1.1 failed", runs[0].text);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), runs[1].colour);
    EXPECT_FALSE(runs[0].opaque) << "transparent background";
    // Lines are the font's height plus 4 (13 + 4 on the headless surface); text at the top.
    EXPECT_EQ(0, runs[0].y);
    EXPECT_EQ(17, runs[1].y);
}

TEST_F(ColorListBox, ColourZeroFollowsTheWindowTextColourWhenItChanges) {
    list().AddLine(u"plain");
    KrlHeadless().SetSysColor(COLOR_WINDOWTEXT, RGB(0, 0, 0x80));
    // The same line is painted twice with no new add between, so the colour has to be looked up at
    // each paint and not fixed when the line is added.
    EXPECT_EQ(RGB(0, 0, 0x80), Paint().at(0).colour);
    KrlHeadless().SetSysColor(COLOR_WINDOWTEXT, RGB(0x20, 0x20, 0x20));
    EXPECT_EQ(RGB(0x20, 0x20, 0x20), Paint().at(0).colour);
}

TEST_F(ColorListBox, SelectingALineDoesNotChangeItsLook) {
    list().AddColoredLine(u"one", RGB(0, 128, 0));
    list().AddLine(u"two");
    auto before = Paint();
    // Adding left the last line selected; this moves the selection to the first, and Paint also
    // checks that no highlight is filled.
    list().SetCurSel(0);
    auto after = Paint();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].colour, after[i].colour);
        EXPECT_EQ(before[i].x, after[i].x);
    }
}

TEST_F(ColorListBox, ExtentGrowsWithTheWidestLineAndResetsOnlyThroughResetLines) {
    // Width of a line: its text extent plus the average character width (7 per unit here).
    list().AddLine(u"a much longer result line");
    // The text has 25 characters, so 175 plus 7 gives 182.
    EXPECT_EQ(25 * 7 + 7, list().GetHorizontalExtent());
    list().AddLine(u"short");
    EXPECT_EQ(25 * 7 + 7, list().GetHorizontalExtent()) << "never shrinks";
    list().DeleteString(0);
    // Still 182 although the widest line is gone: deleting a line does not measure the rest again.
    EXPECT_EQ(25 * 7 + 7, list().GetHorizontalExtent());

    list().ResetLines();
    EXPECT_EQ(0, list().GetCount());
    EXPECT_EQ(0, list().GetHorizontalExtent());
    list().AddLine(u"ok");
    // Two characters give 14 plus 7, so 21; the old 182 is forgotten.
    EXPECT_EQ(2 * 7 + 7, list().GetHorizontalExtent()) << "the range fits the one short line";
}

TEST_F(ColorListBox, TabsExpandWhenTheListUsesTabStops) {
    list().AddLine(u"a\tb");
    auto runs = Paint();
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(std::u16string::npos, runs[0].text.find(u'\t'));
    EXPECT_EQ(u'b', runs[0].text.back());
    // One character, padding up to column 8, then b: nine units with no tab left among them.
    EXPECT_EQ(static_cast<size_t>(8 + 1), runs[0].text.size())
        << "b at the first stop (8 characters)";
}

}  // namespace
