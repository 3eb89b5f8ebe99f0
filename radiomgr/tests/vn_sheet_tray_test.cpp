// The main sheet's tray, menus and periodic work on the headless back end, with the simulated
// driver: the icon choice, the tray menu's states and profile submenu, and the timer's work on a
// driven clock (title, icon, the zero-configuration check with its prompt, the administrator
// configuration and the PAC files).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "admin_config_codec.h"
#include "driver/ndis_wlan.h"
#include "driver/test_hooks.h"
#include "driverif/channel_protocol.h"
#include "pac_codec.h"
#include "services_testing/service_records.h"
#include "tray_ids.h"
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_stored_profile.h"
#include "vn_test_support.h"
#include "vn_tray_icon_choice.h"
#include "vn_tray_menu_list.h"
#include "win32/text.h"
#include "window_testing/headless_fixture.h"

namespace {

// ---- The icon choice ----

TEST(TrayIconChoice, FollowsTheSetRadioAssociationAndLevel) {
    // One row of facts with the icon expected for them. The rows show which fact wins: a positive
    // radio status gives the off icon even when associated at level 4 (8080), and without an
    // association the level is ignored, so level 4 gives 8079, the same icon as an associated
    // adapter at level 0.
    struct Case {
        uint32_t mode;
        bool a, b, n;
        int32_t radio;
        bool associated;
        uint32_t level;
        uint32_t state;
        unsigned icon;
    };
    const Case cases[] = {
        // 802.11n set: off, not associated, levels 1 to 4, a level out of range.
        {3, false, false, true, 1, true, 4, 501, 8080},
        {3, false, false, true, 3, true, 4, 501, 8080},
        {3, false, false, true, 0, false, 4, 501, 8079},
        {3, false, false, true, 0, true, 0, 501, 8079},
        {3, false, false, true, 0, true, 1, 501, 8074},
        {3, false, false, true, 0, true, 2, 501, 8077},
        {3, false, false, true, 0, true, 3, 501, 8078},
        {3, false, false, true, 0, true, 4, 501, 8076},
        {3, false, false, true, 0, true, 9, 501, 8076},
        // The B set, the A set, and their modes without the capability.
        {1, false, true, false, 2, true, 3, 501, 8065},
        {1, false, true, false, 0, false, 3, 501, 8066},
        {1, false, true, false, 0, true, 1, 501, 8060},
        {1, false, true, false, 0, true, 4, 501, 8062},
        {0, true, false, false, 1, true, 3, 501, 8073},
        {0, true, false, false, 0, true, 0, 501, 8072},
        {0, true, false, false, 0, true, 2, 501, 8070},
        {0, true, false, false, 0, true, 4, 501, 8069},
        {1, true, false, true, 0, true, 2, 501, 8056},
        {0, false, true, true, 0, true, 3, 501, 8057},
        // The other set; an unreadable radio counts as on; authentication wins.
        {2, true, true, true, -1, true, 1, 501, 8055},
        {2, true, true, true, 0, true, 4, 501, 8058},
        {2, true, true, true, 3, false, 0, 501, 8052},
        {2, true, true, true, 0, false, 0, 500, 8053},
        {3, false, false, true, 1, false, 0, WC_ADAPTER_STATE_AUTH_IN_PROGRESS, 8054},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so that no fact of the row before can reach the next choice.
        VnTrayIconFacts facts;
        facts.connection_mode = c.mode;
        facts.capability_a = c.a;
        facts.capability_b = c.b;
        facts.capability_11n = c.n;
        facts.radio_status = c.radio;
        facts.associated = c.associated;
        facts.level = c.level;
        facts.adapter_state = c.state;
        // Prints the row's index, 0 for the first. This works because c is a reference into the
        // array; with a copy the subtraction would have no meaning.
        EXPECT_EQ(VnChooseTrayIcon(facts), c.icon) << &c - cases;
    }
}

// ---- The running sheet ----

VnAppLibraries Libraries(const std::u16string& folder = {}) {
    // The program folder has to hold the language library. An empty argument takes the one from
    // the build; a test that needs its own files beside the program passes a folder that has the
    // library linked into it.
    VnAppLibraries libraries;
    libraries.program_folder = folder.empty() ? Utf8ToUtf16(VN_LANGPACK_FOLDER) : folder;
    return libraries;
}

// Delivers what is queued and returns once the queue is empty, without waiting. A step needs it to
// see the effect of queued messages before it ends, since the program's own loop is held up until
// the step returns.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

// Fixture for tests that run the real program. SetUp leaves no driver running, no settings of the
// user or of the client library, and no zero-configuration service, so a test adds just what it
// needs. Settings and services that the program must find at start-up go between SetUp and Run;
// profiles are stored from within a step, through the configuration the step is given.
class Sheet : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        driver::test::Stop();
        WgRegKey::KeyFound(HKEY_CURRENT_USER, g_szSWRegPath);
        RegDeleteTreeW(HKEY_CURRENT_USER, g_szSWRegPath);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Veltrix\\Clientcore");
        services_testing::RemoveService(u"WZCSVC");
    }
    void TearDown() override {
        Headless::TearDown();
        driver::test::Stop();
    }

    // Runs the program with `steps` as the script's idle steps, each given the sheet and the
    // client-library layer; the last closes the sheet.
    using Step = std::function<void(VnAppPropSheet&, VnAppConfig&)>;
    // InitInstance returns only after the sheet has closed, so the steps must be queued before it
    // is called, and they run in the order given. The application is gone when Run returns: what a
    // test wants to keep has to be copied out, or checked inside a step.
    void Run(std::vector<Step> steps, const std::u16string& folder = {}) {
        VnApp app(Libraries(folder));
        for (Step& step : steps) {
            // The step is copied into the queued function, while the application is held by
            // reference; that is enough because the queue is worked off inside InitInstance,
            // during the application's lifetime.
            Ui().AddIdleStep([&app, step] {
                // Looked up when the step runs, not when it is queued, because the sheet does not
                // exist yet at that time. A failed assertion here leaves this step alone; the
                // later ones, with the closing one, still run.
                auto* sheet = dynamic_cast<VnAppPropSheet*>(app.m_pMainWnd);
                ASSERT_NE(sheet, nullptr);
                step(*sheet, *app.GetConfig());
            });
        }
        // Posted rather than sent, so the sheet is closed from the message loop after this step
        // has returned, and not from within it.
        Ui().AddIdleStep([&app] { app.m_pMainWnd->PostMessage(WM_CLOSE); });
        EXPECT_TRUE(app.InitInstance());
        app.ExitInstance();
    }

    static WcProfile* Store(VnAppConfig& config, const std::u16string& name,
                            const std::u16string& ssid) {
        return vn_testing::StoreProfile(config.GetProfileManager(), name, ssid);
    }
    // Walks the profile manager with its first and next calls until a status other than success or
    // a null profile. The names keep the manager's order, and the tests compare that order too.
    static std::vector<std::u16string> Names(VnAppConfig& config) {
        std::vector<std::u16string> names;
        WcProfile* profile = nullptr;
        WcProfileManager* profiles = config.GetProfileManager();
        for (WcStatus status = profiles->GetFirstProfile(&profile);
             status == WC_STATUS_SUCCESS && profile != nullptr;
             status = profiles->GetNextProfile(&profile)) {
            std::u16string name;
            profile->GetName(&name);
            names.push_back(name);
        }
        return names;
    }
    static CString Active(VnAppConfig& config) {
        CString name;
        config.GetActiveProfileName(config.GetAdapter(), name);
        return name;
    }
    // The tray popup as the sheet prepares it, item texts by position ("-" for a separator, with
    // "[x] " and "(gray) " marks as the headless menus show them).
    struct Popup {
        // The resource owns the loaded menu and the pointer leads into it, so the two are kept in
        // one object and the pointer must not be used after it is gone.
        CMenu resource;
        CMenu* menu = nullptr;
    };
    // Loads a new copy of the resource and has the sheet prepare it, so the result shows the state
    // at the moment of the call. After a change of settings a test has to ask for another popup.
    // The entries sit in submenu 0, because a menu resource has a bar as its outer level.
    static std::unique_ptr<Popup> PreparedPopup(VnAppPropSheet& sheet) {
        auto popup = std::make_unique<Popup>();
        EXPECT_TRUE(popup->resource.LoadMenu(IDR_TRAY));
        popup->menu = popup->resource.GetSubMenu(0);
        sheet.OnInitMenu(popup->menu);
        return popup;
    }
    // Goes by position, as separators have no command id to ask for. The check mark is put in
    // front first and the gray mark before it, so an entry with both would read "(gray) [x] text".
    static std::vector<std::u16string> Items(CMenu* menu) {
        std::vector<std::u16string> items;
        for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
            const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
            CString text;
            menu->GetMenuString(i, text, MF_BYPOSITION);
            std::u16string item = (state & MF_SEPARATOR) != 0 ? u"-" : text.str();
            if (state & MF_CHECKED) {
                item = u"[x] " + item;
            }
            if (state & MF_GRAYED) {
                item = u"(gray) " + item;
            }
            items.push_back(item);
        }
        return items;
    }
    // Waits up to five seconds for one sample more than the monitor has now, so a sample taken
    // before the latest change does not count. An assertion that fails here ends this helper but
    // not the step that called it.
    static void WaitForSample(VnAppConfig& config) {
        ASSERT_NE(config.GetMonitor(), nullptr);
        ASSERT_TRUE(
            config.GetMonitor()->WaitForSampleAfter(config.GetMonitor()->GetSampleCount(), 5000));
    }
};

TEST_F(Sheet, TrayMenuFollowsTheRadioTheRuleAndTheModel) {
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
        // Two profiles with the first one active give the submenu below one checked and one plain
        // entry.
        WcProfile* home = Store(config, u"Home", u"Home");
        Store(config, u"Office", u"Office");
        config.SetActiveProfile(config.GetAdapter(), home, 0);
        config.GetAdapterConfig()->EnableAPS(0);
        WaitForSample(config);

        // Radio on, rule off: the radio item enabled, the rule unchecked, both submenus in place.
        auto popup = PreparedPopup(sheet);
        // The positions used further down come from this list, counted from 0: 4 is the radio
        // item, 10 the profile submenu, 11 the client software submenu, 12 the wired-LAN rule and
        // 13 the exit item.
        const std::vector<std::u16string> expected = {u"&Open Wireless LAN Utility...",
                                                      u"-",
                                                      u"&Preferences...",
                                                      u"-",
                                                      u"Disable &Radio",
                                                      u"(gray) Manual &Login",
                                                      u"(gray) Rea&uthenticate",
                                                      u"-",
                                                      u"Show Connection Status",
                                                      u"-",
                                                      u"Select Profile",
                                                      u"Select &Client Software",
                                                      u"Disable WLAN if LAN is Connected",
                                                      u"E&xit"};
        EXPECT_EQ(Items(popup->menu), expected);
        CMenu* profiles = popup->menu->GetSubMenu(10);
        ASSERT_NE(profiles, nullptr);
        EXPECT_EQ(Items(profiles), (std::vector<std::u16string>{u"[x] Home", u"Office"}));
        const std::vector<std::u16string> clients = Items(popup->menu->GetSubMenu(11));
        ASSERT_EQ(clients.size(), 2u);
        EXPECT_EQ(clients[0], u"[x] Wireless LAN Utility");
        // The second entry is checked for its missing mark only; its text is left open.
        EXPECT_FALSE(clients[1].starts_with(u"[x]"));

        // The rule on: checked, and the radio item grayed.
        config.SetDisableOnLAN(1);
        popup = PreparedPopup(sheet);
        EXPECT_EQ(Items(popup->menu)[4], u"(gray) Disable &Radio");
        EXPECT_EQ(Items(popup->menu)[12], u"[x] Disable WLAN if LAN is Connected");
        EXPECT_EQ(Items(popup->menu)[13], u"E&xit");
        // Off again before the radio is switched off, because the rule would gray the radio item
        // and hide the plain "Enable" expected next.
        config.SetDisableOnLAN(0);

        // Radio off: "Enable".
        ASSERT_TRUE(config.SetRadioState(config.GetAdapter(), WC_RADIO_SW_DISABLED));
        popup = PreparedPopup(sheet);
        EXPECT_EQ(Items(popup->menu)[4], u"Enable &Radio");

        // Back on, so that the list expected at the end has "Disable &Radio" in it.
        ASSERT_TRUE(config.SetRadioState(config.GetAdapter(), WC_RADIO_ON));

        // Hidden entries go with their separators; no separator starts, ends or doubles.
        sheet.GetTrayMenuList()->SetVisibleByLabel(u"Exit", 0);
        sheet.GetTrayMenuList()->SetVisibleByLabel(u"Show Connection Status", 0);
        sheet.GetTrayMenuList()->SetVisibleByLabel(u"Select Profile", 0);
        popup = PreparedPopup(sheet);
        // Of the 14 entries, three are hidden, which leaves 11. Two separators then stand side by
        // side, where the connection status item was, and one of them goes, so 10 remain. With the
        // exit item gone the rule is last.
        EXPECT_EQ(Items(popup->menu),
                  (std::vector<std::u16string>{
                      u"&Open Wireless LAN Utility...", u"-", u"&Preferences...", u"-",
                      u"Disable &Radio", u"(gray) Manual &Login", u"(gray) Rea&uthenticate", u"-",
                      u"Select &Client Software", u"Disable WLAN if LAN is Connected"}))
            << "the client software submenu takes the place after the missing profile submenu";
    }});
}

// The main menu as the user opens it: an item's text with "(gray) " when grayed, empty when the
// menu has no such item.
std::u16string MainItem(VnAppPropSheet& sheet, UINT id) {
    // A missing item is reported as a state with every bit set, which would also pass the test for
    // the gray bit, so it has to be caught before the mask is applied. A sheet without a menu bar
    // is given the same value and takes the same way out.
    CMenu* bar = sheet.GetMenu();
    const UINT state = bar != nullptr ? bar->GetMenuState(id, MF_BYCOMMAND) : UINT(-1);
    if (state == UINT(-1)) {
        return {};
    }
    CString text;
    bar->GetMenuString(id, text, MF_BYCOMMAND);
    return ((state & MF_GRAYED) != 0 ? u"(gray) " : u"") + text.str();
}

TEST_F(Sheet, MainMenuFollowsTheRadioTheActiveProfileAndTheRule) {
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
        WcProfile* profile = Store(config, u"Home", u"Home");
        config.SetActiveProfile(config.GetAdapter(), profile, 0);
        WaitForSample(config);
        // The inputs come first, then what the menu must show. The settings flag stands for the
        // three items 32780, 33303 and 33304, which go gray together when the radio is off. The
        // wired-LAN rule grays just the radio item: with the radio on under the rule, the other
        // items keep their state.
        struct Case {
            const char* what;
            uint32_t security;
            uint8_t manual_login;
            uint32_t credential_mode;
            int aps;
            int32_t radio;
            int rule;
            const char16_t* radio_item;
            bool settings, reauthenticate, login;
        };
        // The rows run one after another on the same sheet and the same profile, so each names
        // every input and relies on nothing left by the row before. Neighbouring rows often differ
        // in one input: EAP-FAST offers the login with credential mode 0 and grays it with mode 1.
        const Case cases[] = {
            {"open network", WC_SECURITY_NONE, 1, 0, 0, WC_RADIO_ON, 0, u"Disable &Radio", true,
             false, false},
            {"LEAP with manual login", WC_SECURITY_LEAP, 1, 0, 0, WC_RADIO_ON, 0, u"Disable &Radio",
             true, true, true},
            {"LEAP without manual login", WC_SECURITY_LEAP, 0, 0, 0, WC_RADIO_ON, 0,
             u"Disable &Radio", true, true, false},
            {"pre-shared key", WC_SECURITY_PSK, 1, 0, 0, WC_RADIO_ON, 0, u"Disable &Radio", true,
             false, false},
            {"EAP-FAST, credentials asked", WC_SECURITY_EAP_FAST, 1, 0, 0, WC_RADIO_ON, 0,
             u"Disable &Radio", true, true, true},
            {"EAP-FAST, credentials stored", WC_SECURITY_EAP_FAST, 1, 1, 0, WC_RADIO_ON, 0,
             u"Disable &Radio", true, true, false},
            // Manual login follows the profile alone, whatever the selection.
            {"auto selection on", WC_SECURITY_LEAP, 1, 0, 1, WC_RADIO_ON, 0, u"Disable &Radio",
             true, false, true},
            {"radio off", WC_SECURITY_LEAP, 1, 0, 0, WC_RADIO_SW_DISABLED, 0, u"Enable &Radio",
             false, false, false},
            {"wired-LAN rule", WC_SECURITY_LEAP, 1, 0, 0, WC_RADIO_ON, 1, u"(gray) Disable &Radio",
             true, true, true},
            {"radio off under the rule", WC_SECURITY_NONE, 0, 0, 0, WC_RADIO_SW_DISABLED, 1,
             u"(gray) Enable &Radio", false, false, false},
        };
        // Builds the text in the form MainItem returns it, so one comparison covers both the
        // wording and the state: false with "Manual &Login" gives "(gray) Manual &Login".
        const auto item = [](bool enabled, const char16_t* text) {
            return (enabled ? u"" : u"(gray) ") + std::u16string(text);
        };
        for (const Case& c : cases) {
            // Read, changed and written back, so that the name and the network of the stored
            // profile stay as they are.
            WcProfileData data;
            ASSERT_EQ(profile->GetData(&data), WC_STATUS_SUCCESS);
            data.securityType = c.security;
            data.credentials.flags[1] = c.manual_login;
            data.credentials.mode = c.credential_mode;
            data.key = u"passphrase";  // what a pre-shared-key profile needs
            ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
            config.GetAdapterConfig()->EnableAPS(c.aps);
            // Set while the rule of the row before is still in force, so the last row also shows
            // that the radio can be switched off in code under the rule, though the menu item is
            // gray.
            ASSERT_TRUE(config.SetRadioState(config.GetAdapter(), c.radio));
            config.SetDisableOnLAN(c.rule);
            // The items are brought up to date when the menu opens. Without this call the checks
            // would read the state left by the row before.
            KrlUserOpensMenu(sheet.m_hWnd);
            EXPECT_EQ(MainItem(sheet, ID_TRAY_RADIO), c.radio_item) << c.what;
            for (UINT id : {32780u, 33303u, 33304u}) {
                EXPECT_EQ(MainItem(sheet, id).starts_with(u"(gray) "), !c.settings)
                    << c.what << " " << id;
            }
            EXPECT_EQ(MainItem(sheet, ID_TRAY_REAUTHENTICATE),
                      item(c.reauthenticate, u"Rea&uthenticate"))
                << c.what;
            EXPECT_EQ(MainItem(sheet, ID_TRAY_MANUAL_LOGIN), item(c.login, u"Manual &Login"))
                << c.what;
        }
        config.SetDisableOnLAN(0);
    }});
}

TEST_F(Sheet, MainMenuTextsAreFormattedOnceAndTheSystemMenuIsLeftAlone) {
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
        EXPECT_EQ(MainItem(sheet, 32773), u"") << "the diagnostics item is taken out";
        CMenu* action = sheet.GetMenu()->GetSubMenu(0);
        ASSERT_NE(action, nullptr);
        // Positions are checked as well as ids, because taking out the diagnostics item must also
        // take one separator. If both had stayed, position 3 would be a separator and not the
        // login item.
        EXPECT_EQ(action->GetMenuItemID(1), UINT(ID_TRAY_RADIO));
        EXPECT_EQ(action->GetMenuState(2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
        EXPECT_EQ(action->GetMenuItemID(3), UINT(ID_TRAY_MANUAL_LOGIN))
            << "with one of the separators around it";
        CMenu* system = sheet.GetSystemMenu(FALSE);
        // Counted before the menus are opened, for the comparison after the loop; the sheet is
        // told about the system menu opening too, and must not treat it as one of its own.
        const int system_items = system->GetMenuItemCount();
        // Opened twice, since a text that is formatted again at each opening would come out wrong
        // the second time.
        for (int open = 0; open < 2; ++open) {
            KrlUserOpensMenu(sheet.m_hWnd);
            KrlUserOpensMenu(sheet.m_hWnd, true);
            EXPECT_EQ(MainItem(sheet, 32784), u"&About Wireless LAN Utility");
            EXPECT_EQ(MainItem(sheet, 32774), u"Wireless LAN Utility &Help");
            EXPECT_EQ(MainItem(sheet, 32772), u"Disable &Tray Icon");
        }
        EXPECT_EQ(system->GetMenuItemCount(), system_items) << "no tray submenus in it";
        // The tray icon switched off: the item offers it again, the icon goes and the choice
        // is kept.
        WaitForSample(config);
        // Makes sure there is an icon to begin with; otherwise its absence after the command would
        // prove nothing.
        sheet.UpdateTrayIcon();
        ASSERT_EQ(Ui().TrayIcons().size(), 1u);
        sheet.SendMessage(WM_COMMAND, 32772, 0);
        KrlUserOpensMenu(sheet.m_hWnd);
        EXPECT_EQ(MainItem(sheet, 32772), u"Enable &Tray Icon");
        EXPECT_TRUE(Ui().TrayIcons().empty());
        // 9 is a value the setting does not take, so a read that finds nothing cannot pass for the
        // expected 0.
        DWORD stored = 9;
        WgRegKey key;
        ASSERT_TRUE(key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, kVnSettingsKey));
        key.GetValue(u"ShowTray", &stored);
        EXPECT_EQ(stored, 0u);
        // The same command switches it back, and the icon returns at once, with no call of
        // UpdateTrayIcon from the test.
        sheet.SendMessage(WM_COMMAND, 32772, 0);
        EXPECT_EQ(Ui().TrayIcons().size(), 1u);
    }});
}

TEST_F(Sheet, MainMenuOfVendorThreeHasNoRadioItem) {
    // Written before Run, so that the setting is there when the program starts.
    vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"Vendor", 3);
    Run({[](VnAppPropSheet& sheet, VnAppConfig&) {
        KrlUserOpensMenu(sheet.m_hWnd);
        // The second opening would show an item removed by position again, as the positions
        // checked below would then have moved up once more.
        KrlUserOpensMenu(sheet.m_hWnd);
        EXPECT_EQ(MainItem(sheet, ID_TRAY_RADIO), u"");
        CMenu* action = sheet.GetMenu()->GetSubMenu(0);
        ASSERT_NE(action, nullptr);
        // Everything below the radio item stands one place higher than in the ordinary menu: the
        // separator at 1 instead of 2 and the manual login at 2 instead of 3.
        EXPECT_EQ(action->GetMenuItemID(0), 32772u);
        EXPECT_EQ(action->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
        EXPECT_EQ(action->GetMenuItemID(2), UINT(ID_TRAY_MANUAL_LOGIN));
    }});
}

TEST_F(Sheet, TipCarriesTheReceiveRateAndTheModeOfTheAssociation) {
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
        WcProfile* home = Store(config, u"Home", u"Home");
        config.SetActiveProfile(config.GetAdapter(), home, 0);
        WgAdapterMonitor* monitor = config.GetMonitor();
        ASSERT_NE(monitor, nullptr);
        // Returns one line of the icon's tip, counted from 0. The icon is updated first, then a
        // mouse move over it makes the sheet renew the tip, and Pump delivers that message before
        // the tip is read.
        const auto tip_line = [&](size_t line) {
            sheet.UpdateTrayIcon();
            EXPECT_EQ(Ui().TrayIcons().size(), 1u);
            // The expectation above records the failure but goes on, and the first element of an
            // empty collection must not be touched. An ASSERT cannot stand here, because the
            // lambda returns a value.
            if (Ui().TrayIcons().empty()) {
                return std::u16string(u"no icon");
            }
            const auto& [key, icon] = *Ui().TrayIcons().begin();
            Ui().UserTrayAction(key.first, key.second, WM_MOUSEMOVE);
            Pump();
            // Read from the collection again after the pump, to get the tip as the sheet has just
            // left it.
            std::u16string tip = Ui().TrayIcons().begin()->second.tip;
            for (size_t i = 0; i < line; ++i) {
                const size_t end = tip.find(u'\n');
                // The case without a line break needs its own branch: npos plus 1 wraps to 0, and
                // the whole tip would be taken again. So a line past the end comes out empty.
                tip = end == std::u16string::npos ? u"" : tip.substr(end + 1);
            }
            return tip.substr(0, tip.find(u'\n'));
        };
        // Joining may take more than one sample, so up to 50 are awaited; the assertion after the
        // loop tells an association from a loop that ran out.
        for (int i = 0; i < 50 && monitor->IsAssociated() == 0; ++i) {
            WaitForSample(config);
        }
        ASSERT_NE(monitor->IsAssociated(), 0);
        EXPECT_EQ(tip_line(0), u"Home") << "the profile, as this client controls the adapter";
        EXPECT_EQ(tip_line(4), u"0 Mbps, 11g") << "nothing received since the join";
        ASSERT_TRUE(driver::test::CarryTraffic(
            u"{6B29FC40-CA47-1067-B31D-00DD010662DA}",
            {driver::test::Direction::Receive, driver::test::Addressing::Unicast, 10, 1500}));
        // The rate reaches the sheet through the monitor, so a sample taken after the traffic is
        // needed before the tip can change from 0 to 54 Mbps.
        WaitForSample(config);
        EXPECT_EQ(tip_line(4), u"54 Mbps, 11g");
    }});
}

TEST_F(Sheet, ProfileItemsStayInTheirRangeAndActivateTheirProfile) {
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
        // 103 profiles and the one after the loop make 104, three more than the menu has ids for.
        // The numbers start at 1000 so that the names have the same length and the entry at index
        // i is P followed by 1000 + i.
        for (int i = 0; i < 103; ++i) {
            Store(config, u"P" + Utf8ToUtf16(std::to_string(1000 + i)), u"Net");
        }
        Store(config, u"Office", u"Office");
        WaitForSample(config);
        auto popup = PreparedPopup(sheet);
        CMenu* profiles = popup->menu->GetSubMenu(10);
        ASSERT_NE(profiles, nullptr);
        // The handled ids are 32900 to 33000: 101 items, the rest left out.
        EXPECT_EQ(sheet.GetProfileNames().size(), 101u);
        // The last id is 32900 + 101 - 1 = 33000, the end of the handled range.
        EXPECT_EQ(profiles->GetMenuItemID(profiles->GetMenuItemCount() - 1), 33000u);
        // One id beyond each end: 33001 would mean index 101 and 32899 index -1. They must
        // activate nothing. The third, 32905, is index 5 and so P1005, which also shows that the
        // entries follow the order of storing, as sorting by name would put Office first.
        sheet.OnSelectProfile(33001);
        sheet.OnSelectProfile(32899);
        sheet.OnSelectProfile(32905);
        EXPECT_EQ(Active(config), u"P1005");
        // Starts at 1, so the 0 expected below has to come from the call. Choosing a profile by
        // hand leaves automatic selection off.
        int aps = 1;
        config.IsAPSActive(config.GetAdapter(), aps);
        EXPECT_EQ(aps, 0);
    }});
}

TEST_F(Sheet, AProfileThatDoesNotFitIsActivatedOnlyAfterTheQuestion) {
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
             // Both profiles name the same network, so the wireless modes changed below are what
             // sets them apart, and the question can come from nothing else.
             WcProfile* fits = Store(config, u"Fits", u"Home");
             WcProfile* five = Store(config, u"FiveOnly", u"Home");
             WcProfileData data;
             ASSERT_EQ(five->GetData(&data), WC_STATUS_SUCCESS);
             data.wirelessModes = 0;  // no mode the adapter's bands offer
             ASSERT_EQ(five->SetData(data), WC_STATUS_SUCCESS);
             config.SetActiveProfile(config.GetAdapter(), fits, 0);
             WaitForSample(config);
             auto popup = PreparedPopup(sheet);
             const std::vector<CString>& names = sheet.GetProfileNames();
             // Turns a name into its menu id by its index in the sheet's list, so the test does
             // not depend on the order. With these two profiles the ids are 32900 and 32901.
             const auto item = [&](const char16_t* name) {
                 return 32900 + static_cast<UINT>(std::find(names.begin(), names.end(), name) -
                                                  names.begin());
             };
             // Hidden first, so that it can be seen whether an answer brings the sheet up: No must
             // leave it hidden and Yes must show it.
             sheet.SetWindowShowState(0);
             // The answer has to be waiting before the call, because the question is asked and
             // answered inside OnSelectProfile.
             Ui().AnswerMessageBox(IDNO);
             sheet.OnSelectProfile(item(u"FiveOnly"));
             ASSERT_EQ(Ui().message_boxes.size(), 1u);
             EXPECT_EQ(
                 Ui().message_boxes[0].text,
                 u"The Wireless Mode in this configuration is not valid in your current location. "
                 u" Do you want to modify it?");
             EXPECT_EQ(Ui().message_boxes[0].type, static_cast<UINT>(MB_YESNO));
             EXPECT_EQ(Active(config), u"Fits");
             EXPECT_FALSE(sheet.IsWindowVisible());
             // Yes: still not activated, but the sheet opens on the profile page, whose editor takes
             // the profile (the next step closes it).
             Ui().AnswerMessageBox(IDYES);
             sheet.OnSelectProfile(item(u"FiveOnly"));
             EXPECT_EQ(Active(config), u"Fits");
             EXPECT_TRUE(sheet.IsWindowVisible());
             EXPECT_EQ(sheet.GetActiveIndex(), 1);
         },
         [](VnAppPropSheet& sheet, VnAppConfig&) {
             HWND editor = nullptr;
             for (HWND window : KrlTopLevelWindows()) {
                 // The test is given no handle for the editor, so it is found as a visible
                 // top-level window other than the sheet. Hidden windows are passed over.
                 if (window != sheet.m_hWnd && IsWindowVisible(window)) {
                     editor = window;
                 }
             }
             ASSERT_NE(editor, nullptr) << "the profile editor";
             EXPECT_EQ(Record(editor).text, u"Profile Management");
             ::SendMessageW(editor, WM_COMMAND, IDCANCEL, 0);
         }});
}

TEST_F(Sheet, TimerRefreshesTitleAndIconAndPromptsForZeroConfigurationOnce) {
    services_testing::InstallService(u"WZCSVC", SERVICE_RUNNING, SERVICE_ALL_ACCESS);
    // Not the first run, which would switch zero configuration off for this client.
    vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"InitTqz", 0);
    // Found in one step and checked for its end in another, so it lives outside Run and the steps
    // capture it by reference.
    HWND prompt = nullptr;
    Run({[](VnAppPropSheet&, VnAppConfig& config) {
             WcProfile* home = Store(config, u"Home", u"Home");
             config.SetActiveProfile(config.GetAdapter(), home, 0);
             WaitForSample(config);
             Ui().AdvanceClock(2000);  // the first working tick: the prompt opens
         },
         [&](VnAppPropSheet&, VnAppConfig&) {
             // A step of its own, because the prompt opens from the tick of the step before; it is
             // recognised by its title.
             for (HWND window : KrlTopLevelWindows()) {
                 if (Record(window).text == u"Disable Microsoft Wireless Configuration Manager") {
                     prompt = window;
                 }
             }
             ASSERT_NE(prompt, nullptr);
             KrlUserClicks(::GetDlgItem(prompt, 7));  // No
         },
         [&](VnAppPropSheet& sheet, VnAppConfig& config) {
             EXPECT_FALSE(IsWindow(prompt));
             CString title;
             sheet.GetWindowText(title);
             EXPECT_EQ(title, u"Wireless LAN Utility - Current Profile: Home");
             ASSERT_EQ(Ui().TrayIcons().size(), 1u);
             EXPECT_NE(Ui().TrayIcons().begin()->second.icon, nullptr);
             // Further ticks make no prompt: the check is done.
             for (int tick = 0; tick < 81; ++tick) {
                 Ui().AdvanceClock(2000);
                 Pump();
             }
             // Starts with the opposite of the expected value, so a call that writes nothing would
             // fail the check. The last step does the same with 1.
             int zero_config = 0;
             WgZeroConfig(u"WZCSVC").IsEnabled(config.GetAdapter(), &zero_config);
             EXPECT_EQ(zero_config, 1) << "No leaves zero configuration on";
             // Asked again: the next working tick checks, and Yes switches it off.
             sheet.SendMessage(VN_WM_UPDATE_PAGE, 1, 0);
             Ui().AdvanceClock(2000);
         },
         [&](VnAppPropSheet&, VnAppConfig&) {
             // Searched for anew, as the handle of the first prompt is no longer a window.
             HWND again = nullptr;
             for (HWND window : KrlTopLevelWindows()) {
                 if (Record(window).text == u"Disable Microsoft Wireless Configuration Manager") {
                     again = window;
                 }
             }
             ASSERT_NE(again, nullptr);
             KrlUserClicks(::GetDlgItem(again, 6));  // Yes
         },
         [](VnAppPropSheet&, VnAppConfig& config) {
             int zero_config = 1;
             WgZeroConfig(u"WZCSVC").IsEnabled(config.GetAdapter(), &zero_config);
             EXPECT_EQ(zero_config, 0);
         }});
}

// The joins the client asked of the driver since the log was cleared: each sets the network key.
size_t Joins() {
    const std::vector<driver::test::LoggedRequest> log = driver::test::RequestLog();
    return std::count_if(log.begin(), log.end(), [](const driver::test::LoggedRequest& request) {
        // Sorted by kind and code first, so that only the input of a set request is read as an OID
        // header. An input that does not decode to a header is not counted.
        if (request.kind != driver::test::RequestKind::Control ||
            request.code != driver::IOCTL_GAVEX_SET_OID) {
            return false;
        }
        const auto header = driver::DecodeOidHeader(request.input);
        return header && header->oid == driver::OID_VENDOR_NETWORK_KEY;
    });
}

TEST_F(Sheet, ZeroConfigurationSwitchedOffGivesTheActiveProfileBackOnce) {
    services_testing::InstallService(u"WZCSVC", SERVICE_RUNNING, SERVICE_ALL_ACCESS);
    vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"InitTqz", 0);
    // No step of this test answers a prompt, although it switches zero configuration on itself, so
    // the message is turned off beforehand.
    vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"NoZeroConfigMsg", 1);
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
        WcProfile* home = Store(config, u"Home", u"Home");
        config.SetActiveProfile(config.GetAdapter(), home, 0);
        WaitForSample(config);
        // Works on the service directly, beside the client, as a change made from outside the
        // utility would.
        const WgZeroConfig zero_config(u"WZCSVC");
        const auto tick = [] {
            Ui().AdvanceClock(2000);
            Pump();
        };
        // The order matters. The client reacts to a change from on to off, so a tick must let it
        // see the service on before it is switched off. The log is cleared last, so that Joins
        // counts nothing but the reaction to this one change.
        const auto switch_off = [&] {
            ASSERT_EQ(zero_config.SetEnabled(config.GetAdapter(), 1), WG_STATUS_SUCCESS);
            tick();  // seen on
            ASSERT_EQ(zero_config.SetEnabled(config.GetAdapter(), 0), WG_STATUS_SUCCESS);
            driver::test::ClearRequestLog();
        };
        ASSERT_TRUE(sheet.IsWindowVisible());

        // Tray icon hidden: the page refresh (here asked by a page) takes the adapter back at
        // once, and the next ticks do not again.
        sheet.SendMessage(WM_COMMAND, 32772, 0);
        ASSERT_FALSE(sheet.IsTrayIconVisible());
        switch_off();
        // Sent and not posted, so the refresh is finished when the joins are counted, before any
        // tick has passed.
        sheet.SendMessage(VN_WM_UPDATE_PAGE, 0, 0);
        EXPECT_EQ(Joins(), 1u);
        tick();
        tick();
        // The count runs from the last clearing of the log, so a 1 that stays 1 over two ticks
        // means that no second join followed.
        EXPECT_EQ(Joins(), 1u);

        // Tray icon shown: the tray's timer does it, on the next tick, once.
        sheet.SendMessage(WM_COMMAND, 32772, 0);
        ASSERT_TRUE(sheet.IsTrayIconVisible());
        switch_off();
        sheet.SendMessage(VN_WM_UPDATE_PAGE, 0, 0);
        // The same refresh that took the adapter back with the icon hidden leaves it alone now. If
        // both ways acted, the adapter would be joined twice for one change.
        EXPECT_EQ(Joins(), 0u);
        tick();
        EXPECT_EQ(Joins(), 1u);
        tick();
        EXPECT_EQ(Joins(), 1u);
    }});
}

TEST_F(Sheet, TheTrayCommandSwitchesTheWiredLanRule) {
    // Static and never closed, because the registered server's code lies in this library and must
    // stay loaded for as long as the process may use it. RTLD_NOW resolves the symbols here, so a
    // missing one shows in the message of the next line and not at a later call.
    static void* lanwatch = dlopen(LANWATCH_LIBRARY, RTLD_NOW);
    ASSERT_NE(lanwatch, nullptr) << dlerror();
    // Registered through the library's own export and before Run, so the server is known when the
    // sheet starts to watch the wired link.
    auto register_server = reinterpret_cast<HRESULT (*)()>(dlsym(lanwatch, "DllRegisterServer"));
    ASSERT_EQ(register_server(), S_OK);
    services_testing::InstallService(u"WZCSVC", SERVICE_RUNNING, SERVICE_ALL_ACCESS);
    vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"InitTqz", 0);
    vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"NoZeroConfigMsg", 1);
    Run({[](VnAppPropSheet& sheet, VnAppConfig& config) {
        EXPECT_FALSE(sheet.GetLanMonitor()->IsActive());
        // Starts at a value that is not a radio state, so the comparison below cannot pass on an
        // unwritten variable.
        int32_t radio = -1;
        ASSERT_TRUE(config.GetRadioState(config.GetAdapter(), radio));
        ASSERT_EQ(radio, WC_RADIO_ON);
        // On: zero configuration controls the adapter, so the user is told; the rule watches.
        Ui().AnswerMessageBox(IDOK);
        sheet.SendMessage(WM_COMMAND, ID_TRAY_DISABLE_ON_LAN, 0);
        EXPECT_EQ(config.GetPolicy(VN_POLICY_DISABLE_ON_LAN), 1);
        EXPECT_TRUE(sheet.GetLanMonitor()->IsActive());
        ASSERT_EQ(Ui().message_boxes.size(), 1u);
        EXPECT_EQ(
            Ui().message_boxes[0].text,
            u"This Device is controlled by the Windows Wireless Configuration Service. It may "
            u"overriden to disable Wireless LAN when LAN is available.");
        auto popup = PreparedPopup(sheet);
        const std::vector<std::u16string> items = Items(popup->menu);
        EXPECT_NE(std::find(items.begin(), items.end(), u"[x] Disable WLAN if LAN is Connected"),
                  items.end());
        // Off: no message, the watch ends, and the radio is on again whether or not this host's
        // wired link made the rule switch it off.
        sheet.SendMessage(WM_COMMAND, ID_TRAY_DISABLE_ON_LAN, 0);
        EXPECT_EQ(config.GetPolicy(VN_POLICY_DISABLE_ON_LAN), 0);
        EXPECT_FALSE(sheet.GetLanMonitor()->IsActive());
        // The list of boxes is not cleared in between, so 1 is still the box from switching the
        // rule on.
        EXPECT_EQ(Ui().message_boxes.size(), 1u);
        EXPECT_TRUE(config.GetRadioState(config.GetAdapter(), radio));
        EXPECT_EQ(radio, WC_RADIO_ON);
        DWORD stored = 9;
        WgRegKey key;
        // The rule is kept among the user's settings, unlike the tray icon choice, which the menu
        // test reads from the machine's.
        ASSERT_TRUE(key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath));
        key.GetValue(u"DisableOnLAN", &stored);
        EXPECT_EQ(stored, 0u);
    }});
}

// The administrator's files beside the program: a temporary program folder with the language
// library, the configuration file and PAC files.
class AdminFiles : public Sheet {
protected:
    // The base SetUp must come first: it deletes the user's settings, and the two values written
    // for the user below would go with them. The three settings tell the client that there is a
    // configuration file, that there are PAC files, and that this is the first run.
    void SetUp() override {
        Sheet::SetUp();
        // The counter gives each test a folder of its own, program-0, program-1 and so on, so
        // files of one test are not found by another.
        folder_ = std::filesystem::path(vn_testing::Environment::Folder()) /
                  ("program-" + std::to_string(counter_++));
        std::filesystem::create_directories(folder_);
        // This folder takes the place of the one from the build, so the language library has to be
        // found here as well. A link is enough.
        std::filesystem::create_symlink(
            std::filesystem::path(VN_LANGPACK_FOLDER) / "liblangpack.so",
            folder_ / "liblangpack.so");
        vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"DatFileReq", 1);
        vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"PACFilesExist", 1);
        vn_testing::SetDword(HKEY_CURRENT_USER, g_szSWRegPath, u"InitTqz", 1);
        vn_testing::TraceToFile();
    }
    void TearDown() override {
        // Removes the link to the language library but not the library itself, as remove_all does
        // not follow symbolic links.
        std::filesystem::remove_all(folder_);
        Sheet::TearDown();
    }
    // The stream is a temporary that is flushed and closed at the end of the statement, so the
    // file is complete before the program starts. Binary mode keeps the bytes as they are.
    void Write(const std::string& name, const driver::Bytes& bytes) {
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // A profile with the library's defaults, in which the name serves as the first network too.
    // Inside this fixture and its tests the name hides the Record that gives a window's data.
    static WcProfileData Record(const std::u16string& name) {
        WcProfileData data;
        WgHelper::GetProfileDefaults(&data);
        data.name = name;
        data.ssids[0] = name;
        return data;
    }
    // Ends in a slash, so a file name can be appended to it directly.
    std::u16string Folder() const { return folder_.u16string() + u"/"; }
    std::filesystem::path folder_;
    // Shared by the class, because each test gets a new fixture object and an ordinary member
    // would start at 0 every time.
    static inline int counter_ = 0;
};

TEST_F(AdminFiles, TheConfigurationReplacesTheProfilesAndThePacFilesAreImported) {
    clientcore::AdminConfig admin;
    admin.profiles = {Record(u"AdminA"), Record(u"AdminB")};
    Write("VeltrixAdminConfig.dat", clientcore::EncodeAdminConfig(admin));
    // The parentheses in Bytes(32, 7) matter: they give 32 bytes of value 7, while braces would
    // give the two bytes 32 and 7.
    clientcore::PacRecord pac{{1, 2, 3, 4}, u"Authority", driver::Bytes(32, 7), {9}};
    Write("good.pac", clientcore::EncodePac(pac));
    // Three bytes are no PAC record, so this import fails. With a good file beside it the test
    // shows that one failure does not stop the other import.
    Write("broken.pac", driver::Bytes{1, 2, 3});
    Run({[](VnAppPropSheet&, VnAppConfig& config) {
             // Stored before the tick that loads the configuration, so its absence in the next
             // step shows that the profiles were replaced and not added to.
             Store(config, u"Mine", u"Mine");
             WaitForSample(config);
             Ui().AdvanceClock(2000);
         },
         [](VnAppPropSheet&, VnAppConfig& config) {
             EXPECT_EQ(Names(config), (std::vector<std::u16string>{u"AdminA", u"AdminB"}));
             // The test never activates a profile here; the first one of the configuration becomes
             // the active one.
             EXPECT_EQ(Active(config), u"AdminA");
             WcPacStore* store = nullptr;
             // The store is created for the test and must be given back with ReleasePacStore
             // below. The count of 1 is good.pac, since the broken file adds nothing.
             ASSERT_EQ(config.GetUtility()->CreatePacStore(1, &store), WC_STATUS_SUCCESS);
             int count = 0;
             store->GetPacCount(&count);
             EXPECT_EQ(count, 1);
             config.GetUtility()->ReleasePacStore(store);
         }},
        Folder());
    // Read after Run, when the program has ended. A failed import is written with the full path of
    // its file, while a successful one leaves no line with its name.
    const std::string trace = vn_testing::ReadTrace();
    EXPECT_NE(trace.find("PAC Import Failed: " + folder_.string() + "/broken.pac\n"),
              std::string::npos);
    EXPECT_EQ(trace.find("good.pac"), std::string::npos);
    DWORD first_run = 9;
    WgRegKey key;
    ASSERT_TRUE(key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath));
    key.GetValue(u"InitTqz", &first_run);
    EXPECT_EQ(first_run, 0u) << "1, then 2, then 0 within the check";
}

TEST_F(AdminFiles, AConfigurationThatDoesNotLoadLeavesTheUsersProfiles) {
    // The file is there and can be read, but nine bytes hold no profiles, so it is the loading
    // that fails and not the search for the file.
    Write("VeltrixAdminConfig.dat", driver::Bytes{'W', 'C', 'A', 'D', 'M', 'v', '\r', '\n', 9});
    Run({[](VnAppPropSheet&, VnAppConfig& config) {
             // Two profiles with the first one active, so a lost profile, a changed order and a
             // changed selection would all be noticed in the next step.
             WcProfile* mine = Store(config, u"Mine", u"Mine");
             Store(config, u"Other", u"Other");
             config.SetActiveProfile(config.GetAdapter(), mine, 0);
             WaitForSample(config);
             Ui().AdvanceClock(2000);
         },
         [](VnAppPropSheet&, VnAppConfig& config) {
             EXPECT_EQ(Names(config), (std::vector<std::u16string>{u"Mine", u"Other"}));
             EXPECT_EQ(Active(config), u"Mine");
         }},
        Folder());
}

}  // namespace
