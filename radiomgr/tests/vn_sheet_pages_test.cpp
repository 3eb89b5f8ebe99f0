// The main sheet's pages in the running utility: which are added by the policy and the history
// setting, and the adapter events the history page keeps.
#include <gtest/gtest.h>

#include "driver/test_hooks.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_app_runner.h"
#include "window_testing/headless_fixture.h"

namespace {

// Runs the whole utility on the headless back end and looks at the main sheet from a step that
// runs while it is up. A test writes the machine settings first, then builds the VnApp, and RunApp
// calls its lambda with the sheet open. The lambda copies what it sees into locals, and the test
// compares them after RunApp has returned. Main and Pages go through the application's main
// window, so they belong inside such a step. The driver is stopped before and after a test, so
// none is carried over from an earlier one.
class SheetPages : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        driver::test::Stop();
    }
    void TearDown() override {
        Headless::TearDown();
        driver::test::Stop();
    }
    static VnAppPropSheet& Main() { return *static_cast<VnAppPropSheet*>(AfxGetMainWnd()); }
    // The pages' captions in the sheet's order.
    static std::vector<std::u16string> Pages() {
        std::vector<std::u16string> captions;
        for (int i = 0; i < Main().GetPageCount(); ++i) {
            captions.push_back(Main().GetPage(i)->GetCaption().str());
        }
        return captions;
    }
};

TEST_F(SheetPages, PagesFollowThePolicyAndTheHistorySetting) {
    struct Case {
        DWORD management, history;
        std::vector<std::u16string> pages;
    } cases[] = {
        {1, 0, {u"Current Status", u"Profile Management", u"Diagnostics"}},
        {0, 0, {u"Current Status", u"Diagnostics"}},
        {1, 1, {u"Current Status", u"Profile Management", u"Diagnostics", u"Events History"}},
    };
    for (const Case& c : cases) {
        // The page counts 3, 2 and 4 differ, so the number alone tells which case failed.
        SCOPED_TRACE(c.pages.size());
        // The fixture's SetUp runs once for the test but the program runs three times, so the
        // headless state is cleared here for each run.
        Ui().Reset();
        vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"EnableProfileManagement",
                             c.management);
        vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"DisplayHistory", c.history);
        VnApp app(vn_testing::TestLibraries());
        std::vector<std::u16string> pages;
        ASSERT_TRUE(vn_testing::RunApp(app, {[&] {
                                           pages = Pages();
                                       }}));
        EXPECT_EQ(pages, c.pages);
        app.ExitInstance();
    }
}

TEST_F(SheetPages, TheHistoryPageKeepsTheAdapterEvents) {
    vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"DisplayHistory", 1);
    VnApp app(vn_testing::TestLibraries());
    std::u16string history;
    bool save_enabled = false;
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            const UINT event = VnAdapterStatusEventMessage();
            Main().SendMessage(event, 4, reinterpret_cast<LPARAM>(u"Associate: Connected"));
            Main().SendMessage(event, 2050, 0x2A);
            // Counted from the end, because the index of the history page depends on whether the
            // profile page was added before it.
            CPropertyPage* page = Main().GetPage(Main().GetPageCount() - 1);
            history = vn_testing::ItemText(page->m_hWnd, 1215);
            save_enabled = IsWindowEnabled(GetDlgItem(page->m_hWnd, 1214)) != FALSE;
        }}));
    // Message 4 carries a text pointer and is shown as that text; 2050 is shown as numbers in
    // hexadecimal, 0x802, with its data 42 as 0x2a. CR LF stands between the entries, not after
    // the last.
    EXPECT_EQ(history, u"Associate: Connected\r\n CCX_EVENT: TYPE = 0x802, DATA = 0x2a");
    EXPECT_TRUE(save_enabled);
    app.ExitInstance();
}

// While the Diagnostics page's network-managed test runs, the adapter events go to it, not to the
// history; once it has closed, the history keeps them again.
TEST_F(SheetPages, TheNetworkTestTakesTheAdapterEventsWhileItRuns) {
    vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"DisplayHistory", 1);
    VnApp app(vn_testing::TestLibraries());
    const UINT event = VnAdapterStatusEventMessage();
    auto history = [] {
        return vn_testing::ItemText(Main().GetPage(Main().GetPageCount() - 1)->m_hWnd, 1215);
    };
    // The one dialog open beside the sheet.
    auto test_dialog = [] {
        for (HWND window : KrlTopLevelWindows()) {
            if (window != Main().m_hWnd && Record(window).kind == KrlWindowKind::Dialog) {
                return window;
            }
        }
        return static_cast<HWND>(nullptr);
    };
    bool test_open = false;
    std::u16string during, after;
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            CPropertyPage* diagnostics = Main().GetPage(2);
            Main().SetActivePage(2);
            // Queued before the click, because the click's SendMessage returns only when the test
            // dialog has closed; the step runs while that dialog is open and cancels it, which
            // lets the lambda go on.
            Ui().AddIdleStep([&] {
                test_open = test_dialog() != nullptr;
                Main().SendMessage(event, 4, reinterpret_cast<LPARAM>(u"during the test"));
                during = history();
                SendMessageW(test_dialog(), WM_COMMAND, IDCANCEL, 0);
            });
            diagnostics->SendMessage(WM_COMMAND, MAKEWPARAM(1222, BN_CLICKED), 0);
            Main().SendMessage(event, 4, reinterpret_cast<LPARAM>(u"after the test"));
            after = history();
        }}));
    EXPECT_TRUE(test_open);
    EXPECT_EQ(during, u"");
    // The exact match also shows that the text sent during the test was not held back and added
    // later.
    EXPECT_EQ(after, u"after the test");
    app.ExitInstance();
}

}  // namespace
