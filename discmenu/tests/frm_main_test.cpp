// The menu's form without a display: its settings, the click areas against their actions and
// the paths the actions form from the current directory.
#include "frm_main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "discmenu_settings.h"
#include "vcl_testing/recording_launcher.h"

namespace discmenu {
namespace {

class FrmMainTest : public ::testing::Test {
protected:
    FrmMainTest() : form_(launcher_, [this] { return current_; }) { form_.FormCreate(); }

    // Clicks the point and answers what was opened by that click.
    std::vector<std::string> ClickAt(int x, int y) {
        launcher_.opened.clear();
        form_.ClickAt(x, y);
        return launcher_.opened;
    }

    vcltest::CRecordingLauncher launcher_;
    std::optional<vcl::TDriveDirectory> current_ = vcl::TDriveDirectory{3, "\\"};
    TfrmMain form_;
};

TEST_F(FrmMainTest, FormSettings) {
    EXPECT_STREQ(form_.Caption().c_str(), "Skylane Go\x99 N 802.11n Wireless USB 2.0 Adapter");
    EXPECT_EQ(form_.ClientWidth(), 594);
    EXPECT_EQ(form_.ClientHeight(), 450);
    ASSERT_NE(form_.Icon(), nullptr);
    EXPECT_STREQ(form_.Icon()[0], "32 32 4 1");
    const auto* image = dynamic_cast<const vcl::TImage*>(form_.FindControl("imgInstall"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BoundsRect(), (vcl::TRect{0, 0, 641, 481}));
    ASSERT_NE(image->Picture(), nullptr);
    EXPECT_EQ(image->Picture()->Width(), 600);
    EXPECT_EQ(image->Picture()->Height(), 450);
    EXPECT_EQ(form_.Controls().front().get(), image);  // beneath every click area
}

// Each area at its centre and inside each corner opens its action, at the disc's root (D:\) and
// in a subfolder (D:\menu); the hand cursor shows over it.
TEST_F(FrmMainTest, ClickAreasOpenTheirActions) {
    struct Case {
        const char* label;
        vcl::TRect bounds;
        const char* at_root;
        const char* in_subfolder;
    };
    const std::string address = kSellerAddress;
    const Case cases[] = {
        {"lblInstall",
         {261, 187, 244, 21},
         "D:\\Drivers\\Setup.exe",
         "D:\\menu\\Drivers\\Setup.exe"},
        {"lblUtility", {260, 222, 333, 21}, "D:\\Drivers\\WPS.exe", "D:\\menu\\Drivers\\WPS.exe"},
        {"lblAcrobat",
         {260, 258, 186, 21},
         "D:\\Acrobat Reader\\setup.exe",
         "D:\\menu\\Acrobat Reader\\setup.exe"},
        {"lblpdf",
         {260, 293, 183, 21},
         "D:\\Manual\\discmenu_MN.PDF",
         "D:\\menu\\Manual\\discmenu_MN.PDF"},
        {"lblqbm", {260, 330, 163, 22}, address.c_str(), address.c_str()},
    };
    for (const Case& c : cases) {
        const auto* label = dynamic_cast<const vcl::TLabel*>(form_.FindControl(c.label));
        ASSERT_NE(label, nullptr) << c.label;
        EXPECT_EQ(label->BoundsRect(), c.bounds) << c.label;
        const vcl::TRect& r = c.bounds;
        const int points[][2] = {{r.left + r.width / 2, r.top + r.height / 2},
                                 {r.left, r.top},
                                 {r.left + r.width - 1, r.top},
                                 {r.left, r.top + r.height - 1},
                                 {r.left + r.width - 1, r.top + r.height - 1}};
        for (const auto& p : points) {
            current_ = vcl::TDriveDirectory{3, "\\"};
            EXPECT_EQ(ClickAt(p[0], p[1]), std::vector<std::string>{c.at_root}) << c.label;
            current_ = vcl::TDriveDirectory{3, "\\menu"};
            EXPECT_EQ(ClickAt(p[0], p[1]), std::vector<std::string>{c.in_subfolder}) << c.label;
            EXPECT_EQ(form_.CursorAt(p[0], p[1]), vcl::TCursor::crHandPoint) << c.label;
        }
        EXPECT_FALSE(form_.Closed());
    }
}

TEST_F(FrmMainTest, ClicksOutsideTheAreasDoNothing) {
    const int points[][2] = {
        {0, 0},     {100, 50},  {130, 290},  // the picture's title and disc
        {260, 195}, {505, 195}, {383, 186},  // just left of, right of and above lblInstall
        {300, 215}, {446, 265}, {423, 340},  // between areas, right of lblAcrobat and lblqbm
        {527, 430}, {560, 423},              // left of and above lblClose
        {595, 430}, {593, 450},              // lblClose's part past the client's edges
    };
    for (const auto& p : points) {
        EXPECT_EQ(ClickAt(p[0], p[1]), std::vector<std::string>{}) << p[0] << "," << p[1];
        EXPECT_EQ(form_.CursorAt(p[0], p[1]), vcl::TCursor::crDefault) << p[0] << "," << p[1];
    }
    EXPECT_FALSE(form_.Closed());
}

TEST_F(FrmMainTest, TheCloseAreaClosesTheForm) {
    int window_closes = 0;
    form_.SetCloseWindow([&] { ++window_closes; });
    EXPECT_EQ(ClickAt(593, 448), std::vector<std::string>{});
    EXPECT_TRUE(form_.Closed());
    EXPECT_EQ(window_closes, 1);
}

// The current directory is read at each click; without a drive form nothing opens, and a
// launcher's failure leaves the menu as it was.
TEST_F(FrmMainTest, LaunchesFollowTheCurrentDirectoryAndReportNothing) {
    current_ = vcl::TDriveDirectory{2, "\\media\\disc"};
    EXPECT_EQ(ClickAt(300, 230), std::vector<std::string>{"C:\\media\\disc\\Drivers\\WPS.exe"});
    current_ = std::nullopt;
    EXPECT_EQ(ClickAt(300, 230), std::vector<std::string>{});

    struct CThrowingLauncher : vcl::ILauncher {
        void ShellOpen(std::string_view) override { throw std::runtime_error("no shell"); }
    } throwing;
    TfrmMain form(throwing, [] { return vcl::TDriveDirectory{3, "\\"}; });
    form.FormCreate();
    EXPECT_NO_THROW(form.ClickAt(300, 195));
    EXPECT_NO_THROW(form.ClickAt(300, 340));
    EXPECT_FALSE(form.Closed());
}

}  // namespace
}  // namespace discmenu
