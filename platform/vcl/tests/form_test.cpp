/*
 * Checks hit testing, cursors, click handlers and closing on a form without a real window. The
 * fixture builds one form with overlapping controls, and its label handlers append their names to
 * a shared list, so a test can see which handlers ran and in what order.
 */
#include "vcl/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vcl {
namespace {

// A 100 × 50 client with a picture under two labels, the second overlapping the first and
// reaching past the client's right edge.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_.SetClientSize(100, 50);
        form_.AddImage("img").SetBounds(0, 0, 120, 60);
        TLabel& first = form_.AddLabel("first");
        first.SetBounds(10, 10, 40, 20);
        first.SetCursor(TCursor::crHandPoint);
        first.SetOnClick([this] { clicks_.push_back("first"); });
        TLabel& second = form_.AddLabel("second");
        // Covers x 40 to 119 and y 20 to 29, so it shares x 40 to 49 with the first label; being
        // added later, it wins there.
        second.SetBounds(40, 20, 80, 10);
        second.SetCursor(TCursor::crHandPoint);
        second.SetOnClick([this] { clicks_.push_back("second"); });
    }

    TForm form_;
    std::vector<std::string> clicks_;
};

TEST_F(FormTest, TheTopmostLabelUnderThePointIsHit) {
    struct Case {
        int x, y;
        const char* hit;  // null: nothing
    };
    // Right and bottom edges are exclusive: the first label starts at 10 and is 40 wide, so x = 49
    // hits and x = 50 misses.
    const Case cases[] = {
        {10, 10, "first"},  {49, 29, "second"}, {39, 29, "first"}, {49, 19, "first"},
        {50, 10, nullptr},  {10, 30, nullptr},  {9, 10, nullptr},  {99, 20, "second"},
        {100, 20, nullptr},  // past the client's edge, though the label reaches there
        {0, 0, nullptr},    {-1, 15, nullptr},  {20, 50, nullptr},
    };
    for (const Case& c : cases) {
        const TLabel* label = form_.LabelAt(c.x, c.y);
        // A miss is compared as an empty name.
        EXPECT_EQ(label != nullptr ? label->Name() : "", c.hit != nullptr ? c.hit : "")
            << c.x << "," << c.y;
        EXPECT_EQ(form_.CursorAt(c.x, c.y),
                  c.hit != nullptr ? TCursor::crHandPoint : TCursor::crDefault);
    }
}

// The four points meet the picture alone, the first label, the overlap, and a spot beyond the
// client's width of 100.
TEST_F(FormTest, AClickRunsOnlyTheHitLabelsHandler) {
    form_.ClickAt(5, 5);
    form_.ClickAt(15, 15);
    form_.ClickAt(45, 25);
    form_.ClickAt(105, 25);
    EXPECT_EQ(clicks_, (std::vector<std::string>{"first", "second"}));
}

TEST_F(FormTest, CloseClosesTheWindowOnce) {
    int closes = 0;
    form_.SetCloseWindow([&] { ++closes; });
    EXPECT_FALSE(form_.Closed());
    form_.Close();
    EXPECT_TRUE(form_.Closed());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(form_.FindControl("img")->BoundsRect(), (TRect{0, 0, 120, 60}));
    EXPECT_EQ(form_.FindControl("none"), nullptr);
}

}  // namespace
}  // namespace vcl
