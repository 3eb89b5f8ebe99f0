// The available-networks dialog in a real window under Xvfb: the simulated access points are
// listed, and a double click on one connects to it through its profile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "simulated_adapter.h"
#include "site_survey_ids.h"
#include "vn_client_survey_host.h"
#include "vn_site_survey_dlg.h"
#include "window/window_record.h"
#include "window/wx_backend.h"
#include "window_testing/x_session.h"

namespace {

using window_testing::XSession;

// Runs the dialog on the test's own thread while a second thread acts as the user through X tools.
// The two share only a pair of atomics and a few values fixed before the thread starts. The main
// thread pumps messages until the input has been sent and the simulated radio reports an
// association, then joins the thread before checking which access point was chosen.
const char* const kRadio =
    "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n"
    "access_point 02:00:00:00:02:02\n  ssid Cafe\n  channel 36\n  rssi -70\n";

TEST(SiteSurveyWindow, ListsTheAccessPointsAndADoubleClickConnects) {
    static XSession session;  // stopped by pid when the program ends
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    static char name[] = "site_survey_gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(KrlUseWxBackend(argc, argv));
    RegDeleteTreeW(HKEY_CURRENT_USER, u"SOFTWARE\\Veltrix\\Tqz\\Settings\\");

    SimulatedAdapter radio;
    radio.Start(kRadio);
    radio.Adapter()->SetActiveSupplicant(0);
    // The profile's SSID must equal the scanned name, since a network without a matching profile
    // leads to a create request instead of a connection.
    WcProfileData data;
    WgHelper::GetProfileDefaults(&data);
    data.name = u"Cafe profile";
    data.ssids[0] = u"Cafe";
    WcProfile* cafe = nullptr;
    ASSERT_EQ(radio.Root()->GetProfileManager(0)->CreateProfile(&cafe, 0), WC_STATUS_SUCCESS);
    ASSERT_EQ(cafe->SetData(data), WC_STATUS_SUCCESS);

    VnClientSurveyHost host(radio.Root(), radio.Adapter());
    VnSiteSurveyDlg dialog(host);
    ASSERT_TRUE(dialog.Create(IDD_SITE_SURVEY));
    dialog.ShowWindow(SW_SHOW);
    const HWND list = ::GetDlgItem(dialog.m_hWnd, IDC_NETWORK_LIST);
    // Cafe comes first although kRadio lists Home first, because rows are sorted by name; the
    // click on the top row below relies on this.
    ASSERT_EQ(KrlFindWindowRecord(list)->lines.size(), 2u);
    EXPECT_EQ(KrlFindWindowRecord(list)->lines[0].text, u"Cafe");
    // Copied here so that the driver thread needs no access to the window records while the dialog
    // is running.
    const RECT rect = KrlFindWindowRecord(list)->rect;

    std::atomic<bool> shown{false};
    std::atomic<unsigned long> window{0};
    std::thread driver([&] {
        window = XSession::FindWindow("Available Infrastructure and Ad Hoc Networks");
        if (window != 0 && XSession::WaitMapped(window, true)) {
            session.TakeScreenshot("site_survey");
            // The first row, below the list's header.
            window_testing::RunTool({"xdotool", "mousemove", "--window", std::to_string(window),
                                     std::to_string(rect.left + 40), std::to_string(rect.top + 40),
                                     "click", "--repeat", "2", "--delay", "80", "1"});
        }
        // Set even when no window was found; the wait then runs to its time limit and the check
        // after the join reports the missing window.
        shown = true;
        PostMessageW(dialog, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(window_testing::RunUiUntil(
        [&] {
            return shown.load() &&
                   driver::test::GetRadioStatus(kTestAdapterName)->associatedBssid.has_value();
        },
        30000));
    // Joined before the next ASSERT, whose early return would otherwise destroy a joinable thread
    // and terminate the program.
    driver.join();
    ASSERT_NE(window.load(), 0u);
    EXPECT_NE(XSession::Property(window, "WM_NAME").find("Available Infrastructure"),
              std::string::npos);
    EXPECT_EQ(driver::test::GetRadioStatus(kTestAdapterName)->associatedBssid,
              (driver::MacAddress{2, 0, 0, 0, 2, 2}))
        << "the double click on Cafe activated its profile";
    EXPECT_EQ(dialog.CreateRequested + dialog.ModifyRequested, 0);
    dialog.DestroyWindow();
    radio.Root()->GetProfileManager(0)->DeleteProfile(cafe);
    radio.Stop();
}

}  // namespace
