// The dialogs as the running utility opens them on the headless back end: the sheet's Options
// commands and the application's one connection status window.
#include <gtest/gtest.h>

#include "display_settings_ids.h"
#include "driver/test_hooks.h"
#include "scan_columns_ids.h"
#include "vn_app.h"
#include "vn_app_prop_sheet.h"
#include "vn_app_runner.h"
#include "vn_test_support.h"
#include "window_testing/headless_fixture.h"

namespace {

using vn_testing::FindTopLevel;

// Drives the sheet's Options commands as a user would and checks the dialogs they open. RunApp
// runs the steps one by one inside the sheet's modal loop: a step posts a command and returns, the
// loop opens the dialog, and the next step finds it by title and acts on it. The fixture stops the
// simulated driver before and after a test, so no driver state carries over, and sends the trace
// to a file.
class AppDialogs : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        vn_testing::TraceToFile();
        driver::test::Stop();
    }
    void TearDown() override {
        Headless::TearDown();
        driver::test::Stop();
    }
    // Posted rather than sent, so the calling step returns before the command is handled; the
    // dialog is then there for the step that follows. It needs a main window, so it is called from
    // steps of RunApp.
    static void Command(UINT id) { AfxGetMainWnd()->PostMessage(WM_COMMAND, id, 0); }
};

TEST_F(AppDialogs, OptionsCommandsOpenTheirDialogsAndTheConnectionStatusStaysOne) {
    VnApp app(vn_testing::TestLibraries());
    // Lives outside the steps because later ones compare against the handle the second step found.
    HWND status = nullptr;
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] { Command(32785); },
              [&] {
                  status = FindTopLevel(u"Connection Status");
                  ASSERT_NE(status, nullptr);
                  EXPECT_TRUE(IsWindowVisible(status));
                  Command(32785);
              },
              [&] {
                  EXPECT_EQ(FindTopLevel(u"Connection Status"), status) << "only raised";
                  KrlUserCloses(status);
              },
              [&] {
                  EXPECT_FALSE(IsWindow(status));
                  Command(32785);
              },
              [&] {
                  HWND again = FindTopLevel(u"Connection Status");
                  ASSERT_NE(again, nullptr);
                  // By now the first handle names a destroyed window, so it serves as a plain
                  // value to compare with.
                  EXPECT_NE(again, status) << "a fresh window after closing";
                  // The display settings edit the monitor's state: 3 s and dBm.
                  Command(32780);
              },
              [&] {
                  HWND dialog = FindTopLevel(u"Display Settings");
                  ASSERT_NE(dialog, nullptr);
                  KrlUserTypes(GetDlgItem(dialog, IDC_REFRESH_SECONDS), u"3");
                  KrlUserClicks(GetDlgItem(dialog, IDC_UNITS_DBM));
                  KrlUserClicks(GetDlgItem(dialog, IDOK));
              },
              [&] {
                  WgMonitorState state;
                  ASSERT_NE(app.GetConfig()->GetMonitor(), nullptr);
                  app.GetConfig()->GetMonitor()->GetMonitorState(&state);
                  // The dialog takes seconds and the monitor state holds milliseconds: 3 typed
                  // becomes 3000.
                  EXPECT_EQ(state.GetRefreshInterval(), 3000u);
                  EXPECT_EQ(state.GetDbm(), 1);
                  Command(33303);
              },
              [&] {
                  HWND dialog = FindTopLevel(u"Configure Scan List Columns");
                  ASSERT_NE(dialog, nullptr);
                  KrlUserClicks(GetDlgItem(dialog, IDCANCEL));
              },
              [&] {
                  EXPECT_EQ(FindTopLevel(u"Configure Scan List Columns"), nullptr);
              }}));
    // No step closes the second status window, so the program's own ending has to take it down.
    app.ExitInstance();
    EXPECT_EQ(FindTopLevel(u"Connection Status"), nullptr) << "closed at exit";
}

}  // namespace
