// The colour list box in a real window: its red line is red on the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "vn_color_list_box.h"
#include "window/wx_backend.h"
#include "window_testing/x_session.h"

namespace {

using window_testing::XSession;

// Shows the list box in a real window of an X session and looks for its colours in screenshots.
// The main thread creates the dialog and runs the message loop, while a second thread takes the
// screenshots and counts pixels. The counts are read only after that thread is joined, and the
// atomic flag tells the loop when to stop.
class ResultsDialog : public CDialog {
public:
    ResultsDialog() : CDialog(200) {}
    VnColorListBox results;
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, 1217, results); }
};

struct Counts {
    int red = 0;
    int dark = 0;
};

TEST(ColorListBoxWindow, RedLineIsRedOnTheScreen) {
    static XSession session;  // stopped by pid when the program ends
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    static char name[] = "color_list_box_gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(KrlUseWxBackend(argc, argv));

    ResultsDialog dialog;
    ASSERT_TRUE(dialog.Create(200));
    // A COLORREF keeps red in its low byte, so 0x0000FF is pure red.
    dialog.results.AddColoredLine(u"FAILED: no answer from the access point", 0x0000FF);
    dialog.results.AddLine(u"PASSED: the adapter is associated");
    dialog.ShowWindow(SW_SHOW);

    std::atomic<bool> done{false};
    Counts counts;
    std::thread driver([&] {
        if (XSession::FindWindow("Network Test") != 0) {
            // The screen once the lines are painted (bounded).
            for (int attempt = 0; attempt < 50 && counts.red == 0; ++attempt) {
                window_testing::Screenshot shot = session.TakeScreenshot("color_list_box");
                // Cleared for each attempt, so the counts come from one screenshot and do not add
                // up over several.
                counts = {};
                for (int y = 0; y < shot.height; ++y) {
                    // Two columns are left out at each side so that x - 2 and x + 2 stay inside
                    // the picture.
                    for (int x = 2; x + 2 < shot.width; ++x) {
                        const auto& pixel = shot.At(x, y);
                        counts.red += pixel.r > 180 && pixel.g < 80 && pixel.b < 80;
                        // Dark text on the list's white, not the screen's black background.
                        bool on_white = shot.At(x - 2, y).g > 240 || shot.At(x + 2, y).g > 240;
                        counts.dark += on_white && pixel.r < 60 && pixel.g < 60 && pixel.b < 60;
                    }
                }
            }
        }
        done = true;
        // An empty message gives the waiting loop something to handle, so that it can look at the
        // flag again.
        PostMessageW(dialog, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(window_testing::RunUiUntil([&] { return done.load(); }, 60000));
    // Joined before the counts are read and before the window, to which the thread posts, is
    // destroyed.
    driver.join();
    EXPECT_GT(counts.red, 20) << "the coloured line's text is red";
    EXPECT_GT(counts.dark, 20) << "the other line is in the window-text colour";
    dialog.DestroyWindow();
}

}  // namespace
