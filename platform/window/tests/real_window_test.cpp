// Real windows under Xvfb through the wx back end, driven with xdotool and read with xprop and
// screenshots (kept under the build folder). One test per dialog family; the rules are the
// headless tests'. The user-interface thread runs the layer's loops; a driver thread acts as the
// user and reports through futures, each wait bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "window/afxwin.h"
#include "window/wx_backend.h"
#include "window_testing/x_session.h"

namespace {

using window_testing::RunTool;
using window_testing::XSession;

// Checks against a real X display what a user would see and do: typed text, a message box, page
// switching, a menu bar and a tray icon. Each test starts its driver first, because DoModal,
// MessageBoxW or RunUiUntil then holds the test's own thread until the user has acted. The driver
// finds windows by title, sends keys or clicks with X tools, and reaches the layer's windows by
// posting messages. Results cross between the threads through promises and atomics, or through
// plain strings that are read only after the driver has finished. One X session and one wx back
// end serve the whole suite.
constexpr auto kWait = std::chrono::seconds(15);

XSession& Session() {
    // Built at the first call and shared by all tests in the program.
    static XSession session;  // stopped by pid when the program ends
    return session;
}

class RealWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // The X session comes first, because the toolkit needs a display to connect to when it
        // starts.
        ASSERT_TRUE(Session().Start(error)) << error;
        static char name[] = "real_window_test";
        // Static, so the argument strings outlive this call should the toolkit keep pointers to
        // them; argc counts the name but not the closing null.
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(KrlUseWxBackend(argc, argv));
    }
};

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(130) {}
    CString text;
    // DDX_Text works in both directions: it fills control 1001 from text when the dialog opens and
    // reads it back when OK is accepted, so the typed characters are in text after DoModal.
    void DoDataExchange(CDataExchange* exchange) override { DDX_Text(exchange, 1001, text); }
};

TEST_F(RealWindows, DialogShowsItsTitleAndTakesTypedText) {
    TestDialog dialog;
    std::string title;
    // std::launch::async forces a thread of its own. A deferred task would start only at
    // driver.get(), which comes after DoModal, and nobody would close the dialog.
    auto driver = std::async(std::launch::async, [&] {
        unsigned long window = XSession::FindWindow("Test Dialog");
        if (window == 0) {
            return false;
        }
        // Both title properties are read into one string, so the check passes if either holds the
        // title; the quotation marks it looks for are those xprop prints around text.
        title = XSession::Property(window, "_NET_WM_NAME") + XSession::Property(window, "WM_NAME");
        Session().TakeScreenshot("dialog");
        return XSession::Keys(window, {"a", "b", "c", "Return"});
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    // get() also waits for the driver to end, which makes it sound to read title afterwards.
    ASSERT_TRUE(driver.get());
    EXPECT_NE(std::string::npos, title.find("\"Test Dialog\"")) << title;
    EXPECT_EQ(u"abc", dialog.text) << "typed into the real edit control, read back by DDX";
}

TEST_F(RealWindows, MessageBoxIsAnsweredByAKeyPress) {
    auto driver = std::async(std::launch::async, [] {
        unsigned long window = XSession::FindWindow("Question caption");
        Session().TakeScreenshot("message_box");
        // Return presses the default button, which is Yes in an MB_YESNO box unless a flag picks
        // another.
        return window != 0 && XSession::Keys(window, {"Return"});
    });
    EXPECT_EQ(IDYES,
              MessageBoxW(nullptr, u"Go on?", u"Question caption", MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(driver.get());
}

class Page : public CPropertyPage {
public:
    Page(UINT id, UINT caption, std::promise<void>* active)
        : CPropertyPage(id, caption), active_(active) {}
    std::promise<void>* active_;
    BOOL OnSetActive() override {
        // A promise may be set only once, and a second set_value would throw; clearing the pointer
        // makes later activations silent. The signal goes out before the base class runs, so the
        // waiting thread learns that activation has begun, not that it is complete.
        if (active_ != nullptr) {
            active_->set_value();
            active_ = nullptr;
        }
        return CPropertyPage::OnSetActive();
    }
};

// Requests the driver posts to the sheet, so that ShowWindow runs on the thread that owns the
// window and not on the driver's.
constexpr UINT kHide = WM_APP + 1;
constexpr UINT kShow = WM_APP + 2;

class Sheet : public CPropertySheet {
public:
    Sheet(std::promise<void>* second_active, std::promise<void>* first_again)
        : CPropertySheet(u"Test Sheet"), first(140, 101, nullptr), second(141, 102, second_active) {
        AddPage(&first);
        AddPage(&second);
        first_again_ = first_again;
    }
    Page first;
    Page second;
    std::promise<void>* first_again_;
    std::promise<bool> hidden;
    std::promise<bool> shown;

private:
    LRESULT OnHide(WPARAM, LPARAM) {
        ShowWindow(SW_HIDE);
        // The first page gets its promise before hidden is set, because that signal lets the
        // driver go on to the key press that returns to this page.
        first.active_ = first_again_;
        // The value sent is whether the modal loop still runs after the window was hidden, so the
        // driver can tell a hidden sheet from an ended one.
        hidden.set_value(InModalLoop());
        return 0;
    }
    LRESULT OnShow(WPARAM, LPARAM) {
        ShowWindow(SW_SHOW);
        shown.set_value(InModalLoop());
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Sheet, CPropertySheet)
ON_MESSAGE(kHide, &Sheet::OnHide)
ON_MESSAGE(kShow, &Sheet::OnShow)
END_MESSAGE_MAP()

TEST_F(RealWindows, PropertySheetSwitchesPagesByKeyboardAndIsHiddenAndShownWhileModal) {
    std::promise<void> second_active;
    std::promise<void> first_again;
    Sheet sheet(&second_active, &first_again);
    // The futures are taken before the driver starts, as it waits on them; get_future may be
    // called only once per promise.
    auto second_future = second_active.get_future();
    auto first_future = first_again.get_future();
    auto hidden = sheet.hidden.get_future();
    auto shown = sheet.shown.get_future();
    // The driver returns the reason of a failure as text, and an empty string for success; the
    // test compares it after DoModal.
    auto driver = std::async(std::launch::async, [&]() -> std::string {
        unsigned long window = XSession::FindWindow("Test Sheet");
        if (window == 0) {
            return "no sheet window";
        }
        Session().TakeScreenshot("sheet_first_page");
        XSession::Keys(window, {"ctrl+Tab"});
        if (second_future.wait_for(kWait) != std::future_status::ready) {
            return "ctrl+Tab did not reach the second page";
        }
        Session().TakeScreenshot("sheet_second_page");
        PostMessageW(sheet, kHide, 0, 0);
        // The order counts: the bounded wait comes first, since get() alone would block without
        // limit, and get() may be called only once. WaitMapped then checks that the X window
        // itself has gone, beyond what the layer reports.
        if (hidden.wait_for(kWait) != std::future_status::ready || !hidden.get() ||
            !XSession::WaitMapped(window, false)) {
            return "not hidden while modal";
        }
        PostMessageW(sheet, kShow, 0, 0);
        if (shown.wait_for(kWait) != std::future_status::ready || !shown.get() ||
            !XSession::WaitMapped(window, true)) {
            return "not shown again while modal";
        }
        XSession::Keys(window, {"ctrl+Tab"});
        if (first_future.wait_for(kWait) != std::future_status::ready) {
            return "ctrl+Tab did not come back to the first page";
        }
        // Escape cancels the sheet, which gives the IDCANCEL expected from DoModal.
        XSession::Keys(window, {"Escape"});
        return "";
    });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ("", driver.get());
}

// A window with a menu bar that grays its first item as the bar opens.
class MenuBarWindow : public CWnd {
public:
    // Written by the user-interface thread and polled by the driver, hence atomic.
    std::atomic<int> prepared{0};
    std::atomic<UINT> command{0};
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override {
        command = LOWORD(wparam);
        return CWnd::OnCommand(wparam, lparam);
    }

private:
    void OnInitMenu(CMenu* menu) {
        menu->EnableMenuItem(32778, MF_BYCOMMAND | MF_GRAYED);
        // Counted after the item is grayed, so a driver that sees the count change knows the menu
        // is ready for its next keys.
        ++prepared;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuBarWindow, CWnd)
ON_WM_INITMENU()
END_MESSAGE_MAP()

TEST_F(RealWindows, MenuBarIsPreparedBeforeItOpens) {
    MenuBarWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"Menu Bar Window", WS_POPUP | WS_VISIBLE,
                                RECT{0, 0, 300, 200}, nullptr, 0));
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(149));
    ASSERT_TRUE(window.SetMenu(&bar));
    std::atomic<bool> done{false};
    // A plain string is enough, as the test reads it only after join().
    std::string failure;
    std::thread driver([&] {
        const unsigned long native = XSession::FindWindow("Menu Bar Window");
        if (native == 0) {
            failure = "no window";
        } else {
            // The bar opened by keyboard, then the highlighted item chosen (each try bounded).
            for (int attempt = 0; attempt < 30 && window.prepared == 0; ++attempt) {
                XSession::Keys(native, {"F10"});
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            for (int attempt = 0; attempt < 10 && window.command == 0; ++attempt) {
                XSession::Keys(native, {"Down", "Return"});
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
        done = true;
        // WM_NULL does nothing itself but gives the loop a message to wake up for, so it tests
        // done again. The flag must be set before the post, or the loop could wake and still find
        // it false.
        PostMessageW(window, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(window_testing::RunUiUntil([&] { return done.load(); }, 30000));
    driver.join();
    EXPECT_EQ("", failure);
    EXPECT_GE(window.prepared.load(), 1);
    // Down skips the grayed 32778, so Return picks 32781.
    EXPECT_EQ(32781u, window.command.load()) << "the grayed first item is passed over";
    // The window lets go of the bar before the bar's destructor runs.
    window.SetMenu(nullptr);
    window.DestroyWindow();
}

// A hidden owner window with the tray icon, as the utility's main sheet lives in the background.
class TrayOwner : public CWnd {
public:
    std::atomic<UINT> command{0};
    std::atomic<int> taskbar_created{0};
    std::atomic<int> menus{0};
    NOTIFYICONDATAW data{};

    bool AddIcon() {
        data.cbSize = sizeof data;
        data.hWnd = m_hWnd;
        data.uID = 149;
        data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
        data.uCallbackMessage = WM_APP + 0x01;
        // AddIcon runs again after each TaskbarCreated; the icon is loaded the first time only and
        // its handle reused, while the other fields get the same values again.
        if (data.hIcon == nullptr) {
            data.hIcon = static_cast<HICON>(
                LoadImageW(nullptr, MAKEINTRESOURCEW(8050), IMAGE_ICON, 22, 22, 0));
        }
        std::u16string tip = u"Test Utility";
        std::copy(tip.begin(), tip.end(), data.szTip);
        return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override {
        command = LOWORD(wparam);
        return CWnd::OnCommand(wparam, lparam);
    }

private:
    LRESULT OnTray(WPARAM, LPARAM lparam) {
        if (lparam == WM_RBUTTONUP) {
            CMenu menu;
            menu.LoadMenu(149);
            POINT at;
            GetCursorPos(&at);
            // The owner goes to the foreground before the menu is tracked; by the platform's rule,
            // a tray menu would otherwise stay open when the user clicks elsewhere.
            SetForegroundWindow();
            // Counted before TrackPopupMenu, which does not return until the menu closes, so the
            // driver's failure text includes a menu that is still open.
            ++menus;
            menu.GetSubMenu(0)->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
        }
        return 0;
    }
    LRESULT OnTaskbarCreated(WPARAM, LPARAM) {
        // A new tray host starts with no icons, so the owner adds its own again. The driver may
        // see the counter before the icon is drawn, which is why it then searches the screen with
        // a wait.
        ++taskbar_created;
        AddIcon();
        return 0;
    }
    static UINT taskbar_message;
    DECLARE_MESSAGE_MAP()
};
UINT TrayOwner::taskbar_message = RegisterWindowMessageW(u"TaskbarCreated");
BEGIN_MESSAGE_MAP(TrayOwner, CWnd)
ON_MESSAGE(WM_APP + 0x01, &TrayOwner::OnTray)
ON_REGISTERED_MESSAGE(taskbar_message, &TrayOwner::OnTaskbarCreated)
END_MESSAGE_MAP()

// Where the tray icon shows: a pixel of its green (the icon resource's 00C000) on the screen,
// looked for until it appears (bounded); false when it does not.
bool FindIconOnScreen(const std::string& name, int& x, int& y) {
    // C0 is 192, so the pixel (0, 192, 0) passes: green is above 160, and red and blue are below
    // 40. The margins leave room for shades that are slightly off.
    return Session().FindOnScreen(
        name, [](const window_testing::Pixel& p) { return p.r < 40 && p.g > 160 && p.b < 40; }, x,
        y);
}

TEST_F(RealWindows, TrayIconShowsItsMenuFromAHiddenOwnerAndReturnsAfterTheTrayHostRestarts) {
    ASSERT_TRUE(Session().StartTrayHost());
    TrayOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Test Utility Sheet", WS_POPUP, RECT{0, 0, 100, 100},
                               nullptr, 0));
    // Created without WS_VISIBLE, so the menu has to work for an owner that is not on the screen.
    ASSERT_FALSE(owner.IsWindowVisible());
    ASSERT_TRUE(owner.AddIcon());
    std::atomic<bool> done{false};
    std::string failure;
    std::thread driver([&] {
        int x = 0;
        int y = 0;
        if (!FindIconOnScreen("tray_icon", x, y)) {
            failure = "the icon is not in the tray host";
        } else {
            // A right click on the icon; once the menu is on the screen, the first entry chosen
            // by keyboard. A menu that did not come up, or did not answer, is asked for again by
            // another click; every wait is bounded.
            bool shown = false;
            // Up to 5 clicks, and for each menu that shows up to 5 tries of Down and Return with 2
            // seconds for the command to arrive. The loops end at the first command.
            for (int attempt = 0; attempt < 5 && owner.command == 0; ++attempt) {
                // The found pixel is shifted by 2 in both directions to land inside the icon;
                // button 3 is the right one.
                RunTool({"xdotool", "mousemove", std::to_string(x + 2), std::to_string(y + 2),
                         "click", "3"});
                shown = XSession::WaitPopupMenu(true, 10000);
                for (int keys = 0; shown && keys < 5 && owner.command == 0; ++keys) {
                    RunTool({"xdotool", "key", "Down", "Return"});
                    window_testing::WaitUntil([&] { return owner.command != 0; }, 2000);
                }
                if (shown && owner.command == 0) {
                    // An open menu that gave no command is closed, and its disappearance awaited,
                    // so that the next click reaches the icon and not the old menu.
                    RunTool({"xdotool", "key", "Escape"});
                    XSession::WaitPopupMenu(false, 10000);
                }
            }
            if (owner.command == 0) {
                failure = "no command from the tray menu (menus shown: " +
                          std::to_string(owner.menus.load()) +
                          (shown ? ", on the screen)" : ", none on the screen)");
            } else {
                Session().StopTrayHost();
                Session().StartTrayHost();
                if (!window_testing::WaitUntil([&] { return owner.taskbar_created > 0; })) {
                    failure = "no TaskbarCreated after the tray host restarted";
                } else if (!FindIconOnScreen("tray_icon_again", x, y)) {
                    failure = "the icon did not come back";
                }
            }
        }
        done = true;
        PostMessageW(owner, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(window_testing::RunUiUntil([&] { return done.load(); }, 60000));
    driver.join();
    EXPECT_EQ("", failure);
    EXPECT_EQ(32778u, owner.command.load())
        << "a command id above 0x7FFF through the toolkit's menu";
    EXPECT_GE(owner.taskbar_created.load(), 1);
    // Shell_NotifyIconW finds the icon by the window and id in owner.data, so this comes while the
    // owner and the tray host still exist.
    Shell_NotifyIconW(NIM_DELETE, &owner.data);
    Session().StopTrayHost();
}

}  // namespace
