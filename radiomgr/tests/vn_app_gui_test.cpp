// The utility under Xvfb: the real sheet shown, hidden, shown again by a second start of the
// program, and the About dialog opened from its Help menu and closed, both with the keyboard. A
// thread acts as the user and as the second start; every wait is bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "driver/test_hooks.h"
#include "vn_app_prop_sheet.h"
#include "vn_child.h"
#include "vn_second_start.h"
#include "window/wx_backend.h"
#include "window_testing/x_session.h"

namespace {

using window_testing::XSession;

// What the user thread asks of the user-interface thread, carried out by its timer.
enum class Request {
    None,
    Hide,
    About,
    Close
};
std::atomic<Request> request{Request::None};
VnApp* running = nullptr;

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    auto* sheet = running != nullptr ? static_cast<VnAppPropSheet*>(running->m_pMainWnd) : nullptr;
    if (sheet == nullptr || sheet->m_hWnd == nullptr) {
        return;
    }
    switch (request.exchange(Request::None)) {
    case Request::Hide:
        sheet->SetWindowShowState(0);
        break;
    // As the main menu's command arrives.
    case Request::About:
        sheet->PostMessage(WM_COMMAND, 32784, 0);
        break;
    case Request::Close:
        sheet->PostMessage(WM_CLOSE);
        break;
    case Request::None:
        break;
    }
}

TEST(AppWindow, ShownHiddenWokenBySecondStartAndAbout) {
    static XSession session;  // stopped by pid when the program ends
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    static char name[] = "radiomgr_app_gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(KrlUseWxBackend(argc, argv));
    driver::test::Stop();
    vn_testing::TraceToFile();  // the second start tells by its trace that it stopped as one

    VnApp app(vn_testing::TestLibraries());
    running = &app;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &Tick);
    std::string failure;
    std::thread user([&] {
        const auto fail = [&](const std::string& what) {
            failure = what;
            request = Request::Close;
        };
        const unsigned long sheet = XSession::FindWindow("Wireless LAN Utility", 20000);
        if (sheet == 0 || !XSession::WaitMapped(sheet, true)) {
            return fail("the sheet was not shown");
        }
        session.TakeScreenshot("radiomgr_sheet_shown");
        request = Request::Hide;
        if (!XSession::WaitMapped(sheet, false)) {
            return fail("the sheet was not hidden");
        }
        session.TakeScreenshot("radiomgr_sheet_hidden");
        vn_testing::Child second(vn_testing::ThisProgram(), {vn_testing::kSecondStart});
        if (second.Wait() != 0) {
            return fail("the second start did not stop as a second instance");
        }
        if (!XSession::WaitMapped(sheet, true)) {
            return fail("the second start did not show the sheet");
        }
        session.TakeScreenshot("radiomgr_sheet_woken");
        // The Help menu's About item, by its keys.
        XSession::Keys(sheet, {"alt+h", "a"});
        const unsigned long about = XSession::FindWindow("^About$", 10000);
        if (about == 0 || !XSession::WaitMapped(about, true)) {
            return fail("the About dialog did not open");
        }
        session.TakeScreenshot("radiomgr_about");
        XSession::Keys(about, {"Return"});
        if (!XSession::WaitMapped(about, false, 10000)) {
            return fail("Return did not close the About dialog");
        }
        request = Request::Close;
    });
    EXPECT_TRUE(app.InitInstance());
    KillTimer(nullptr, timer);
    user.join();
    app.ExitInstance();
    running = nullptr;
    EXPECT_EQ(failure, "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == vn_testing::kSecondStart) {
        return vn_testing::SecondStart(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
