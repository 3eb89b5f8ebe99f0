// The pages in real windows: the Profile Management page's list filled from the client library,
// a profile activated by a press of its Activate button, and the Current Status page following
// the radio's association.
#include <atomic>
#include <thread>

#include "page_context_fixture.h"
#include "profile_page_ids.h"
#include "status_page_ids.h"
#include "vn_configuration_page.h"
#include "vn_link_status_page.h"
#include "window/wx_backend.h"
#include "window_testing/x_session.h"

namespace {

using namespace radiomgr_test;
using window_testing::RunTool;
using window_testing::XSession;

class PagesWindow : public PageTest {
protected:
    static XSession& Session() {
        static XSession session;  // stopped by pid when the program ends
        return session;
    }
};

TEST_F(PagesWindow, AButtonPressActivatesAProfileAndTheStatusPageFollows) {
    std::string error;
    ASSERT_TRUE(Session().Start(error)) << error;
    static char name[] = "radiomgr_pages_gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(KrlUseWxBackend(argc, argv));

    Store(Profile(u"Cafe profile", u"Cafe"));
    Store(Profile(u"Home profile", u"Home"));
    VnLinkStatusPage status(context_);
    VnConfigurationPage profiles(context_);
    CPropertySheet sheet(u"Pages Under Test");
    sheet.AddPage(&status);
    sheet.AddPage(&profiles);
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.SetActivePage(1);
    sheet.ShowWindow(SW_SHOW);

    HWND list = ::GetDlgItem(profiles.m_hWnd, profile_page::kList);
    std::vector<std::u16string> rows;
    for (const KrlListLine& line : Record(list).lines) {
        rows.push_back(line.text);
    }
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"Cafe profile", u"Home profile"}));
    KrlUserSelects(list, 1);
    Pump();
    HWND activate = ::GetDlgItem(profiles.m_hWnd, profile_page::kActivate);
    ASSERT_TRUE(Record(activate).enabled);
    // The button's centre in the sheet's client pixels: the page's place plus the button's.
    const RECT page_rect = Record(profiles.m_hWnd).rect;
    const RECT button = Record(activate).rect;
    const int x = page_rect.left + (button.left + button.right) / 2;
    const int y = page_rect.top + (button.top + button.bottom) / 2;

    std::atomic<bool> clicked{false};
    std::string failure;
    std::thread driver([&] {
        unsigned long window = XSession::FindWindow("Pages Under Test");
        if (window == 0 || !XSession::WaitMapped(window, true)) {
            failure = "the sheet is not on the screen";
        } else {
            Session().TakeScreenshot("pages_profiles");
            RunTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                     std::to_string(y), "click", "1"});
        }
        clicked = true;
        PostMessageW(sheet.m_hWnd, WM_NULL, 0, 0);
    });
    auto active = [&] {
        std::u16string active_name;
        context_.Config()->GetActiveProfileName(&active_name);
        return active_name;
    };
    EXPECT_TRUE(
        window_testing::RunUiUntil([&] { return clicked && active() == u"Home profile"; }, 30000));
    driver.join();
    ASSERT_EQ(failure, "");
    EXPECT_EQ(active(), u"Home profile");
    EXPECT_EQ(Record(list).lines[1].image, 5) << "the row is marked active";

    // The status page on the sheet's timer, until the monitor has seen the association.
    sheet.SetActivePage(0);
    sheet.SetTimer(1, 50, nullptr);
    int ticks = 0;  // a few, so the toolkit has shown the page before the screenshot
    EXPECT_TRUE(window_testing::RunUiUntil(
        [&] {
            status.PeriodicRefresh();
            return ++ticks > 5 && Text(status, status_page::kLinkStatus) == u"Associated";
        },
        30000));
    sheet.KillTimer(1);
    EXPECT_EQ(Text(status, status_page::kProfileName), u"Home profile");
    EXPECT_EQ(Text(status, status_page::kChannel), u"6");
    EXPECT_EQ(Text(status, status_page::kWirelessMode), u"802.11g");
    EXPECT_EQ(Record(::GetDlgItem(status.m_hWnd, status_page::kSignalBar)).position, 100);
    Session().TakeScreenshot("pages_status");
    sheet.DestroyWindow();
}

}  // namespace
