// The About and adapter-information dialogs and the shared dialog routines, on the headless back
// end, opened from the running utility.
#include <gtest/gtest.h>

#include "about_ids.h"
#include "driver/test_hooks.h"
#include "services_testing/service_records.h"
#include "vn_about_dlg.h"
#include "vn_adapter_info_dlg.h"
#include "vn_app_runner.h"
#include "vn_dialog_texts.h"
#include "window/help_log.h"
#include "window_testing/headless_fixture.h"

namespace {

using vn_testing::FindTopLevel;
using vn_testing::ItemText;

// The library's root with a version record and API version of the test's choosing.
class VersionedRoot : public Clientcore {
public:
    uint32_t GetApiVersion() override { return api_version; }
    WcAdapterManager* GetAdapterManager(int r) override { return real->GetAdapterManager(r); }
    WcProfileManager* GetProfileManager(int r) override { return real->GetProfileManager(r); }
    WcConfigManager* GetConfigManager(int r) override { return real->GetConfigManager(r); }
    WcUtility* GetUtility(int r) override { return real->GetUtility(r); }
    uint32_t GetOsVersion() override { return real->GetOsVersion(); }
    WcTrace* GetTrace() override { return real->GetTrace(); }
    // Hands out a copy of the test's record and always succeeds, so the texts the dialog shows
    // depend only on `versions` and `api_version`.
    WcStatus GetVersionInfo(WcVersionRecord* record) override {
        *record = versions;
        return WC_STATUS_SUCCESS;
    }
    // Gives up only the wrapped root. The wrapper has static storage and must not be deleted; the
    // next LoadVersionedRoot call sets `real` again.
    void Release() override { real->Release(); }

    Clientcore* real = nullptr;
    uint32_t api_version = 2;
    WcVersionRecord versions;
};
// At namespace scope because the load function's two arguments leave no way to pass in an object
// of the test's own.
VersionedRoot versioned_root;

// A failed load has to come out as null here: returning the wrapper around a null `real` would
// look like success and crash at the first forwarded call.
Clientcore* LoadVersionedRoot(uint32_t version, void* reserved) {
    versioned_root.real = WcLoadAPI2(version, reserved);
    return versioned_root.real != nullptr ? &versioned_root : nullptr;
}

class Dialogs : public Headless {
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
    // Runs `check` on the open dialog of that caption, then closes it with OK.
    static void WhenOpen(const std::u16string& caption, std::function<void(HWND)> check) {
        // The step is queued and runs later, from inside the dialog's modal loop, so WhenOpen must
        // be called before the dialog is opened. `caption` and `check` are copied because this
        // call has returned by then; whatever `check` itself captures by reference must live until
        // the dialog closes.
        Ui().AddIdleStep([caption, check] {
            HWND dialog = FindTopLevel(caption);

            ASSERT_NE(dialog, nullptr) << "no dialog " << Utf16ToUtf8(caption);
            check(dialog);
            // A fatal failure inside `check` returns only from `check`, so OK is still posted and
            // the modal loop ends instead of hanging the test. Posting lets this step finish
            // before the dialog handles the button.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    }
};

// Uses a modeless About dialog only as a window with known controls. The first half applies a text
// table to it, the second runs the counter exchange in both directions.
TEST_F(Dialogs, TextTablesAndCountersFollowTheirRules) {
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(app.LoadResourceDll());
    CDialog dialog(IDD_ABOUT);
    ASSERT_TRUE(dialog.Create(IDD_ABOUT));
    // Each entry pairs a control with a string number. Control 0 ends the table, so 2338 is never
    // shown and 1008 keeps its template text although an entry for it follows. The pair for the
    // dialog itself sets the caption, here to "Adapter Information".
    const VnDialogItemText table[] = {{VN_DIALOG_ITSELF, 2335},
                                      {1006, 2336},
                                      {1007, 60000},  // no such string: the template's text stays
                                      {4242, 2337},   // no such control
                                      {0, 2338},
                                      {1008, 2339}};  // after the end pair: not applied
    SetDialogItemTexts(&dialog, table);
    EXPECT_EQ(ItemText(dialog.m_hWnd, 1006), u"Card Name:");
    EXPECT_EQ(ItemText(dialog.m_hWnd, 1007), u"Application Interface:");
    EXPECT_EQ(ItemText(dialog.m_hWnd, 1008), u"Authentication Interface:");
    CString caption;
    dialog.GetWindowText(caption);
    EXPECT_EQ(caption, u"Adapter Information");

    dialog.SetDlgItemText(1002, u"untouched");
    // TRUE is the direction from the controls to the data. A counter is display only, so the 7
    // must not reach the control.
    CDataExchange save(&dialog, TRUE);
    DDX_Counter64(&save, 1002, 7);
    EXPECT_EQ(ItemText(dialog.m_hWnd, 1002), u"untouched");
    CDataExchange load(&dialog, FALSE);
    // The largest value shows that all 64 bits are printed unsigned: a signed conversion would
    // give -1, and a 32-bit one 4294967295.
    DDX_Counter64(&load, 1002, UINT64_MAX);
    EXPECT_EQ(ItemText(dialog.m_hWnd, 1002), u"18446744073709551615");
    dialog.DestroyWindow();
    app.ExitInstance();
}

TEST_F(Dialogs, AboutShowsTheRecordsVersionsByItsRules) {
    // There is no v4 field: the fourth version is the same in every case, and no expected text
    // contains it.
    struct Case {
        const char* name;
        uint32_t api_version;
        WcVersionInfo v1, v2, v3, v5, v6;
        const char16_t *utility, *api, *auth_interface, *auth_driver;
    };
    const Case cases[] = {
        {"all given, 2 and 3 differ",
         2,
         {1, 2, 3, 4},
         {2, 0, 0, 0},
         {2, 0, 0, 1},
         {5, 0, 1, 0},
         {6, 1, 0, 0},
         u"1.2.3.4",
         u"2.0.0.0 / 2.0.0.1",
         u"5.0.1.0",
         u"6.1.0.0"},
        {"2 and 3 equal, zeros empty",
         2,
         {0, 0, 0, 1},
         {3, 4, 5, 6},
         {3, 4, 5, 6},
         {},
         {},
         u"0.0.0.1",
         u"3.4.5.6",
         u"",
         u""},
        {"API version 1: no record asked",
         1,
         {1, 2, 3, 4},
         {2, 0, 0, 0},
         {2, 0, 0, 1},
         {5, 0, 1, 0},
         {6, 1, 0, 0},
         u"",
         u"",
         u"",
         u""},
    };
    VnAppLibraries libraries = vn_testing::TestLibraries();
    libraries.load_clientcore = LoadVersionedRoot;
    VnApp app(libraries);
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases) {
        // The reference to `c` stays valid because `cases` outlives RunApp, which runs the steps.
        steps.push_back([&c] {
            // Set anew in every step while the application keeps running, so the dialog has to
            // read the root each time it opens, not once at startup.
            versioned_root.api_version = c.api_version;
            versioned_root.versions.versions = {c.v1, c.v2, c.v3, WcVersionInfo{9, 9, 9, 9},
                                                c.v5, c.v6};
            WhenOpen(u"About", [&c](HWND about) {
                SCOPED_TRACE(c.name);
                EXPECT_EQ(ItemText(about, IDC_ABOUT_UTILITY_VERSION), c.utility);
                EXPECT_EQ(ItemText(about, IDC_ABOUT_API_VERSION), c.api);
                EXPECT_EQ(ItemText(about, IDC_ABOUT_AUTH_INTERFACE_VERSION), c.auth_interface);
                EXPECT_EQ(ItemText(about, IDC_ABOUT_AUTH_DRIVER_VERSION), c.auth_driver);
                EXPECT_EQ(ItemText(about, IDC_ABOUT_TITLE), u"Wireless LAN Utility");
                EXPECT_FALSE(ItemText(about, IDC_DRIVER_VERSION).empty()) << "the driver's file";
                EXPECT_EQ(ItemText(about, IDC_ABOUT_UTILITY_LABEL), u"Configuration Utility:");
                EXPECT_FALSE(IsWindowVisible(GetDlgItem(about, IDC_ABOUT_HELP)));
                const KrlWindowRecord* icon =
                    KrlFindWindowRecord(GetDlgItem(about, IDC_ABOUT_ICON));
                ASSERT_NE(icon, nullptr);
                EXPECT_NE(icon->big_icon, nullptr);
            });
            // The main menu's About command, as the user gives it.
            AfxGetMainWnd()->SendMessage(WM_COMMAND, 32784, 0);
        });
    }
    ASSERT_TRUE(vn_testing::RunApp(app, steps));
    // String 148 is the profile page's and the tray tip's "<empty>"; the About dialog shows a
    // zero version as an empty field, not as that text.
    CString empty_text;
    ASSERT_TRUE(empty_text.LoadString(148));
    EXPECT_EQ(empty_text, u"<empty>");
    app.ExitInstance();
}

// The steps share one running application and build on each other: the profile made in the second
// is still active in the third, where only the newly installed service can explain the return to
// "N/A".
TEST_F(Dialogs, AdapterInformationShowsTheCurrentAdapter) {
    VnApp app(vn_testing::TestLibraries());
    // Holds what must be the same in every step; only the client name varies and is passed in. The
    // MAC and the serial number show the same bytes, once with dashes and once without separators.
    const auto check_fields = [](HWND info, const std::u16string& client) {
        EXPECT_EQ(ItemText(info, IDC_INFO_CARD_NAME), vn_testing::kFirstAdapter);
        EXPECT_EQ(ItemText(info, IDC_INFO_MAC), u"00-11-22-33-44-55");
        EXPECT_NE(ItemText(info, IDC_INFO_DRIVER).find(u"libsimdriver.so"), std::u16string::npos);
        EXPECT_FALSE(ItemText(info, IDC_DRIVER_VERSION).empty());
        EXPECT_NE(ItemText(info, IDC_INFO_DATE).find(u"  "), std::u16string::npos)
            << "date, two spaces, time";
        EXPECT_EQ(ItemText(info, IDC_INFO_CLIENT), client);
        EXPECT_EQ(ItemText(info, IDC_INFO_SERIAL), u"001122334455") << "read, though hidden";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(info, IDC_INFO_SERIAL)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(info, IDC_INFO_SERIAL_LABEL)));
        EXPECT_EQ(ItemText(info, IDC_INFO_CARD_NAME_LABEL), u"Card Name:");
    };
    // DoModal returns only after the dialog has closed, so each step queues its WhenOpen check
    // first; in the other order nothing would press OK.
    const auto open = [] {
        VnAdapterInfoDlg info(nullptr);
        info.DoModal();
    };
    ASSERT_TRUE(vn_testing::RunApp(
        app,
        {[&] {
             // No active profile: the zero-configuration text.
             WhenOpen(u"Adapter Information", [&](HWND info) { check_fields(info, u"N/A"); });
             open();
         },
         [&] {
             VnAppConfig* config = app.GetConfig();
             WcProfileData data;
             // Starts from the library's defaults, so the test needs to fill in only the names.
             // `clientName` is the one the dialog is expected to show.
             ASSERT_EQ(WgHelper::GetProfileDefaults(&data), WG_STATUS_SUCCESS);
             data.name = u"Office";
             data.ssids[0] = u"Office";
             data.clientName = u"Laptop 7";
             WcProfile* profile = nullptr;
             ASSERT_EQ(config->GetProfileManager()->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
             ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
             // Creating the profile and setting its data is not enough for this test: the client
             // name is looked up through the active profile, so it has to be activated before the
             // dialog opens.
             ASSERT_TRUE(config->SetActiveProfile(config->GetAdapter(), profile, 0));
             WhenOpen(u"Adapter Information", [&](HWND info) { check_fields(info, u"Laptop 7"); });
             open();
         },
         [&] {
             // The zero-configuration service controls the adapter: its text, though a
             // profile is active.
             services_testing::InstallService(u"WZCSVC", SERVICE_RUNNING);
             WhenOpen(u"Adapter Information", [&](HWND info) { check_fields(info, u"N/A"); });
             open();
         },
         [&] {
             // Help about a control asks for its context from the dialog's table.
             WhenOpen(u"Adapter Information", [](HWND info) {
                 HELPINFO help{};
                 help.cbSize = sizeof help;
                 help.iContextType = HELPINFO_WINDOW;
                 help.iCtrlId = IDC_INFO_MAC;
                 help.hItemHandle = GetDlgItem(info, IDC_INFO_MAC);
                 // Emptied first, so that the count of one below covers this WM_HELP alone.
                 KrlClearHelpRequests();
                 // SendMessageW returns after the dialog has handled the message, so the request
                 // can be checked at once without running the message loop.
                 SendMessageW(info, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                 ASSERT_EQ(KrlHelpRequests().size(), 1u);
                 const KrlHelpRequest& request = KrlHelpRequests()[0];
                 EXPECT_EQ(request.window, help.hItemHandle);
                 EXPECT_EQ(request.command, HELP_WM_HELP);
                 // Only the extension is compared, which leaves the folder and base name open. A
                 // name shorter than four characters would make substr throw.
                 EXPECT_EQ(request.help_file.substr(request.help_file.size() - 4), u".hlp");
                 const std::vector<DWORD>& pairs = request.context_pairs;
                 // The table arrives flattened as control, context, control, context, so 28 values
                 // are 14 pairs and the last two values are the pair for OK.
                 ASSERT_EQ(pairs.size(), 28u) << "14 pairs; the serial number's value has none";
                 EXPECT_EQ(std::vector<DWORD>(pairs.end() - 2, pairs.end()),
                           (std::vector<DWORD>{IDOK, 0x604DD}));
                 bool mac_context = false;
                 // Steps by two to stay on the control ids; with 28 values the last pair starts at
                 // 26. The loop looks for the MAC pair anywhere, so the table's order may change
                 // apart from its end.
                 for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
                     mac_context =
                         mac_context || (pairs[i] == IDC_INFO_MAC && pairs[i + 1] == 0x604E1);
                     EXPECT_NE(pairs[i], static_cast<DWORD>(IDC_INFO_SERIAL));
                 }
                 EXPECT_TRUE(mac_context);
             });
             open();
         }}));
    app.ExitInstance();
}

}  // namespace
