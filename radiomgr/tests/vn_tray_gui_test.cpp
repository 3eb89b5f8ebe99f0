// The utility under Xvfb with a real tray host: its icon in the tray while the main sheet is
// hidden, the tray menu by a right click, a profile chosen from its submenu making the radio
// associate, and the icon back after the tray host restarts. A driver thread acts as the user;
// every wait is bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "driver/test_hooks.h"
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_stored_profile.h"
#include "vn_test_support.h"
#include "win32/text.h"
#include "window/wx_backend.h"
#include "window_testing/x_session.h"

namespace {

using window_testing::RunTool;
using window_testing::WaitUntil;
using window_testing::XSession;

// A pixel of one of the tray pictures' colours (the bars of every set and of "not associated").
bool IconColour(const window_testing::Pixel& p) {
    const auto near = [&](int r, int g, int b) {
        return std::abs(p.r - r) < 14 && std::abs(p.g - g) < 14 && std::abs(p.b - b) < 14;
    };
    return near(0x80, 0x80, 0xC0) || near(0x20, 0x60, 0xE0) || near(0x20, 0xA0, 0x40) ||
           near(0xA0, 0x40, 0xC0) || near(0x20, 0x80, 0x80);
}

bool FindIcon(XSession& session, const std::string& name, int& x, int& y) {
    return session.FindOnScreen(name, IconColour, x, y);
}

TEST(TrayWindow, IconMenuAndProfileWhileTheSheetIsHidden) {
    static XSession session;  // stopped by pid when the program ends
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    ASSERT_TRUE(session.StartTrayHost());
    static char name[] = "radiomgr_tray_gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(KrlUseWxBackend(argc, argv));

    // Two stored profiles, the one out of reach active; not the first run; the sheet hidden.
    driver::test::Stop();
    Clientcore* root = WcLoadAPI2(WC_API_VERSION, nullptr);
    ASSERT_NE(root, nullptr);
    vn_testing::StoreProfile(root->GetProfileManager(0), u"Cafe", u"Cafe");
    vn_testing::StoreProfile(root->GetProfileManager(0), u"Home", u"Home");
    WcAdapter* adapter = nullptr;
    WcAdapterConfig* adapter_config = nullptr;
    ASSERT_EQ(root->GetAdapterManager(0)->GetAdapter(0, &adapter), WC_STATUS_SUCCESS);
    ASSERT_EQ(adapter->GetAdapterConfig(&adapter_config, 0), WC_STATUS_SUCCESS);
    adapter_config->EnableAPS(0);
    ASSERT_EQ(adapter_config->SetActiveProfile(u"Cafe", 0), WC_STATUS_SUCCESS);
    adapter->Release();
    root->Release();
    vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"InitTqz", 0);
    vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"LimitTrayFunctionalities", 1);

    VnAppLibraries libraries;
    libraries.program_folder = Utf8ToUtf16(VN_LANGPACK_FOLDER);
    VnApp app(libraries);
    static VnApp* running = &app;
    // What the user-interface thread sees, published by its own timer: the sheet's state and the
    // association; and the driver's request to close the sheet.
    static std::atomic<bool> sheet_up{false};
    static std::atomic<bool> hidden{false};
    static std::atomic<bool> associated{false};
    static std::atomic<bool> close{false};
    struct Watch {
        static void Tick(HWND, UINT, UINT_PTR, DWORD) {
            CWnd* sheet = running->m_pMainWnd;
            VnAppConfig* config = running->GetConfig();
            if (sheet == nullptr || sheet->m_hWnd == nullptr || config == nullptr) {
                return;
            }
            hidden = !sheet->IsWindowVisible();
            sheet_up = true;
            WgAdapterMonitor* monitor = config->GetMonitor();
            std::u16string network;
            associated = monitor != nullptr && monitor->IsAssociated() &&
                         monitor->GetNetworkName(&network) == WG_STATUS_SUCCESS &&
                         network == u"Home";
            if (close) {
                sheet->PostMessage(WM_CLOSE);
            }
        }
    };
    const UINT_PTR watch = SetTimer(nullptr, 0, 100, &Watch::Tick);
    std::string failure;
    bool associated_before = true;
    std::thread user([&] {
        int x = 0;
        int y = 0;
        if (!WaitUntil([] { return sheet_up.load(); }, 60000)) {
            failure = "no main sheet";
        } else if (!FindIcon(session, "radiomgr_tray_icon", x, y)) {
            failure = "the icon is not in the tray host";
        } else {
            associated_before = associated;
            // Right click; once the menu is on the screen, down to "Select Profile", into it, down
            // to "Home", chosen (each try bounded, repeated until the radio is associated).
            for (int attempt = 0; attempt < 5 && !associated; ++attempt) {
                RunTool({"xdotool", "mousemove", std::to_string(x + 1), std::to_string(y + 1),
                         "click", "3"});
                if (!XSession::WaitPopupMenu(true)) {
                    continue;
                }
                RunTool({"xdotool", "key", "Down", "Down", "Down", "Down", "Down", "Right", "Down",
                         "Return"});
                if (!WaitUntil([] { return associated.load(); })) {
                    RunTool({"xdotool", "key", "Escape", "Escape"});
                    XSession::WaitPopupMenu(false);
                }
            }
            if (!associated) {
                failure = "the profile chosen from the tray menu did not associate";
            } else {
                session.StopTrayHost();
                session.StartTrayHost();
                if (!FindIcon(session, "radiomgr_tray_icon_again", x, y)) {
                    failure = "the icon did not come back after the tray host restarted";
                }
            }
        }
        close = true;
    });
    EXPECT_TRUE(app.InitInstance());
    KillTimer(nullptr, watch);
    user.join();
    app.ExitInstance();
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(associated_before) << "the active profile's network is out of reach";
    EXPECT_TRUE(hidden.load());
    session.StopTrayHost();
}

}  // namespace
