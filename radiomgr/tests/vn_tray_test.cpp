// The notification-area icon, its tip, the tray menu model's registry rules and the preferences
// dialog on the headless back end.
#include <gtest/gtest.h>

#include <filesystem>

#include "guicore/guicore.h"
#include "registry_testing/temp_registry.h"
#include "tray_ids.h"
#include "vn_tray_icon.h"
#include "vn_tray_menu_list.h"
#include "vn_tray_prefs_dlg.h"
#include "vn_tray_tip.h"
#include "window_testing/headless_fixture.h"

namespace {

// Tests the tray code from its parts up to the working icon. The tip is composed from a set of
// facts and a shell version; the menu model reads its flags and mask from the registry when
// constructed and writes changes back; the preferences dialog edits that model and the autostart
// entry under this key; and the icon ties tip and menu to a window. The registry is the state they
// share, so the fixture clears the values before each test, and tests build a second model to
// prove that something was really stored.
constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
// What SetUp deletes. A value that a test writes or the model stores has to be listed here, or it
// would carry over into the next case.
constexpr const char16_t* kEntryValues[] = {
    u"TRAXExit",           u"TRAXOpenTQZ",       u"TRAXDisableRadio", u"TRAXManualLogin",
    u"TRAXReauthenticate", u"TRAXSelectProfile", u"TRAXShowStatus",   u"TRAXDisableOnLAN",
    u"TRAXPreferences",    u"KOVUPreferences",   u"InitTqz"};

class Tray : public Headless {
protected:
    // Creates both keys, which the helpers below only open, and removes old values; deleting one
    // that does not exist is fine. The menu test also calls this directly between its table rows.
    void SetUp() override {
        Headless::SetUp();
        WgRegKey user;
        ASSERT_TRUE(user.CreateKey(HKEY_CURRENT_USER, g_szSWRegPath));
        for (const char16_t* value : kEntryValues) {
            user.DeleteValue(value);
        }
        WgRegKey run;
        ASSERT_TRUE(run.CreateKey(HKEY_LOCAL_MACHINE, kRunKey));
        run.DeleteValue(VnAutostartValueName().str());
    }
    static void SetUserValue(const char16_t* name, DWORD value) {
        WgRegKey key;
        ASSERT_TRUE(key.OpenKey(HKEY_CURRENT_USER, g_szSWRegPath));
        key.SetValue(name, value);
    }
    // Empty when the value is absent, so a test can tell an entry that was not written from one
    // written as 0.
    static std::optional<DWORD> UserValue(const char16_t* name) {
        WgRegKey key;
        DWORD value = 0;
        if (!key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath) ||
            !key.GetValue(name, &value)) {
            return std::nullopt;
        }
        return value;
    }
    // The autostart command line, or empty when there is none. The value's name comes from
    // VnAutostartValueName, as in SetUp.
    static std::optional<std::u16string> RunValue() {
        WgRegKey key;
        std::u16string value;
        if (!key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, kRunKey) ||
            !key.GetValue(VnAutostartValueName().str(), &value)) {
            return std::nullopt;
        }
        return value;
    }
    // Indexes of the entries offered to the user, in menu order. An entry can be offered and yet
    // hidden, so this is checked apart from IsVisible.
    static std::vector<int> Offered(const VnTrayMenuList& list) {
        std::vector<int> offered;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.IsOffered(i)) {
                offered.push_back(i);
            }
        }
        return offered;
    }
};

// ---- Tip ----

VnTrayTipFacts Facts() {
    // client_controls and status_value keep their defaults, so unchanged facts give the tip for a
    // network that another client controls, which has no profile line.
    VnTrayTipFacts facts;
    facts.ssid = u"Lab";
    facts.link_status = u"Associated";
    facts.signal_strength = u"-50 dBm";
    facts.receive_rate = u"54 Mbps";
    facts.wireless_mode = u"802.11g";
    facts.adapter_name = u"Wireless Adapter";
    facts.ip_address = u"10.0.0.2";
    facts.profile_name = u"Office";
    return facts;
}

TEST_F(Tray, TipIsComposedAndShortenedToFitTheShell) {
    // Shell versions carry the major number in the high word, so version 6 is 0x60000.
    const uint32_t v6 = 6u << 16;
    const uint32_t v4 = 4u << 16;
    const std::u16string body = u"Associated\n-50 dBm\n54 Mbps, 11g\nWireless Adapter\n10.0.0.2";
    struct Case {
        const char* what;
        std::function<void(VnTrayTipFacts&)> change;  // null: no facts
        uint32_t shell;
        std::u16string tip;
    };
    const std::u16string long_profile(150, u'P');
    // The tail is 5 + 57 = 62 characters. Of the 127 allowed, 3 go to the ellipsis, which leaves
    // 127 - 62 - 3 = 62 letters of the 150-letter profile name.
    const std::u16string long_tip_tail = u"\nLab\n" + body;
    // The last case has no profile name to shorten, so its end is cut instead: 4 + 49 + 200 = 253
    // characters become 127, keeping 74 of the 200 nines.
    const Case cases[] = {
        {"no facts", nullptr, v6, u"Wireless network interface disabled"},
        {"another client controls", [](VnTrayTipFacts&) {}, v6, u"Lab\n" + body},
        {"this client controls", [](VnTrayTipFacts& f) { f.client_controls = true; }, v6,
         u"Office\nLab\n" + body},
        {"mode without suffix",
         [](VnTrayTipFacts& f) {
             f.client_controls = true;
             f.wireless_mode = u"unknown";
         },
         v6, u"Office\nLab\nAssociated\n-50 dBm\n54 Mbps\nWireless Adapter\n10.0.0.2"},
        {"placeholder network emptied",
         [](VnTrayTipFacts& f) {
             f.client_controls = true;
             // This name has one more character than the placeholder in the other cases and is
             // still emptied, so the comparison is not for the exact name. The line itself stays,
             // blank.
             f.ssid = u"dummyssiddonotconnect98765432x";
         },
         v6, u"Office\n\n" + body},
        {"placeholder kept while another client controls",
         [](VnTrayTipFacts& f) { f.ssid = u"dummyssiddonotconnect98765432"; }, v6,
         u"dummyssiddonotconnect98765432\n" + body},
        {"long profile shortened with an ellipsis",
         [&](VnTrayTipFacts& f) {
             f.client_controls = true;
             f.profile_name = long_profile;
         },
         v6, std::u16string(127 - long_tip_tail.size() - 3, u'P') + u"..." + long_tip_tail},
        {"old shell shows the adapter name", [](VnTrayTipFacts& f) { f.client_controls = true; },
         v4, u"Wireless Adapter"},
        {"old shell cuts to 63",
         [](VnTrayTipFacts& f) {
             f.client_controls = true;
             // An 80-letter name must come out as 63 letters, the old shell's limit, without an
             // ellipsis.
             f.adapter_name = std::u16string(80, u'A');
         },
         v4, std::u16string(63, u'A')},
        {"network test with an empty name",
         [](VnTrayTipFacts& f) {
             f.client_controls = true;
             // A status value of 1 here and 2 below both replace the usual lines with the network
             // test text. The placeholder network is shown as <empty> rather than as a blank line.
             f.status_value = 1;
             f.ssid = u"dummyssiddonotconnect98765432";
         },
         v6, u"Network Managed Test\nAP: <empty>\nStatus: Associated"},
        {"network test names the network",
         [](VnTrayTipFacts& f) {
             f.client_controls = true;
             // Run with the old shell version on purpose: the test text wins over the bare adapter
             // name, and its 47 characters fit within 63.
             f.status_value = 2;
         },
         v4, u"Network Managed Test\nAP: Lab\nStatus: Associated"},
        {"a long tip of another client is cut to 127",
         [](VnTrayTipFacts& f) { f.ip_address = std::u16string(200, u'9'); }, v6,
         (u"Lab\n" + body.substr(0, body.size() - 8) + std::u16string(200, u'9')).substr(0, 127)},
    };
    // The rate line: the rate with the suffix of the association's mode; no suffix without a rate.
    const std::pair<const char16_t*, const char16_t*> modes[] = {
        {u"802.11an", u"54 Mbps, 11an"},   {u"802.11gn", u"54 Mbps, 11gn"},
        {u"Super A", u"54 Mbps, Super A"}, {u"Super G", u"54 Mbps, Super G"},
        {u"802.11a", u"54 Mbps, 11a"},     {u"802.11b", u"54 Mbps, 11b"},
        {u"802.11g", u"54 Mbps, 11g"},     {u"", u"54 Mbps"},
    };
    for (const auto& [mode, line] : modes) {
        VnTrayTipFacts facts = Facts();
        facts.wireless_mode = mode;
        EXPECT_EQ(
            VnComposeTrayTip(&facts, v6).str(),
            u"Lab\nAssociated\n-50 dBm\n" + std::u16string(line) + u"\nWireless Adapter\n10.0.0.2");
    }
    // The mode is still 802.11g here, which shows that the suffix is dropped along with the rate
    // instead of standing alone.
    VnTrayTipFacts unread = Facts();
    unread.receive_rate.Empty();
    EXPECT_EQ(VnComposeTrayTip(&unread, v6).str(),
              u"Lab\nAssociated\n-50 dBm\n\nWireless Adapter\n10.0.0.2")
        << "a rate not yet received leaves its line empty";
    for (const Case& c : cases) {
        // Each case starts from fresh facts, so one case's change cannot reach the next.
        VnTrayTipFacts facts = Facts();
        if (c.change) {
            c.change(facts);
        }
        // A case without a change function passes null, which stands for a disabled interface.
        const CString tip = VnComposeTrayTip(c.change ? &facts : nullptr, c.shell);
        EXPECT_EQ(tip.str(), c.tip) << c.what;
        // Checks the length apart from the text: 63 characters below shell version 5, 127 from
        // there on.
        EXPECT_LE(tip.GetLength(), c.shell < kVnShellVersion5 ? 63 : 127) << c.what;
    }
}

// ---- Menu model ----

TEST_F(Tray, EntriesReadTheirFlagsAndTheOfferedMask) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char16_t*, DWORD>> values;
        VnTrayPolicies policies;
        std::vector<int> visible;  // indexes 0 to 7
        std::vector<int> offered;
        // The mask in the registry once the model has been built; empty means that the model did
        // not write one.
        std::optional<DWORD> mask_after;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
    // Bit n of the mask offers entry n: 5 is binary 101 and offers entries 0 and 2. 4096 has none
    // of the bits 0 to 7 set, yet offers all and is left as it is. A first run stores its mask:
    // 0xFF for all eight entries, or 0xFB with bit 2, the radio entry, cleared.
    const Case cases[] = {
        {"defaults", {}, {}, all, all, std::nullopt},
        {"manual login hidden",
         {{u"TRAXManualLogin", 0}},
         {},
         {0, 1, 2, 4, 5, 6, 7},
         all,
         std::nullopt},
        {"mask 5", {{u"KOVUPreferences", 5}}, {}, all, {0, 2}, 5},
        {"mask 4096 counts as all", {{u"KOVUPreferences", 4096}}, {}, all, all, 4096},
        {"vendor 3 withholds the radio", {}, {false, 3}, all, {0, 1, 3, 4, 5, 6, 7}, std::nullopt},
        {"first run with the limit",
         {{u"InitTqz", 1}},
         {true, 0},
         {0, 1, 3, 4, 5, 6, 7},
         {0, 1, 3, 4, 5, 6, 7},
         0xFB},
        {"first run without the limit", {{u"InitTqz", 1}}, {false, 0}, all, all, 0xFF},
        {"later run with the limit", {{u"InitTqz", 0}}, {true, 0}, all, all, std::nullopt},
    };
    for (const Case& c : cases) {
        // Clears what the previous row left in the registry, including a mask written by a first
        // run.
        SetUp();
        for (const auto& [name, value] : c.values) {
            SetUserValue(name, value);
        }
        // Construction reads the values and does the first-run writing, so the row's values have
        // to be set before it.
        const VnTrayMenuList list(c.policies);
        std::vector<int> visible;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.IsVisible(i)) {
                visible.push_back(i);
            }
        }
        EXPECT_EQ(visible, c.visible) << c.what;
        EXPECT_EQ(Offered(list), c.offered) << c.what;
        EXPECT_EQ(UserValue(u"KOVUPreferences"), c.mask_after) << c.what;
    }
    SetUp();
    SetUserValue(u"InitTqz", 1);
    // Only the construction matters here; on a limited first run it also stores the radio entry's
    // own flag as 0, not just the mask.
    const VnTrayMenuList limited({true, 0});
    EXPECT_EQ(UserValue(u"TRAXDisableRadio"), DWORD{0}) << "the hidden entry is written";
}

TEST_F(Tray, LabelsCommandsAndTheDefaultItem) {
    VnTrayMenuList list({});
    ASSERT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetLabel(VnTrayMenuList::kOpen), u"Open Radio Manager");
    EXPECT_EQ(list.GetLabel(VnTrayMenuList::kDisableOnLan), u"Disable WLAN if LAN is Connected");
    // Select Profile opens a submenu, so it has no command of its own.
    EXPECT_EQ(list.GetCommandId(VnTrayMenuList::kSelectProfile), 0u);
    EXPECT_EQ(list.GetCommandId(VnTrayMenuList::kShowStatus), ID_TRAY_SHOW_STATUS);
    EXPECT_EQ(list.GetPreferencesCommandId(), ID_TRAY_PREFERENCES);
    // Indexes outside 0 to 7 are answered with an empty label or 0, at both ends of the range.
    EXPECT_EQ(list.GetLabel(8), u"");
    EXPECT_EQ(list.IsVisible(-1), 0);

    // Open is the default while it is shown, whatever the radio entry does.
    EXPECT_EQ(list.IsOpenDefault(), 1);
    // Labels match whatever their case, here and for Open below. The change reaches the registry
    // at once, as the values read further down show.
    list.SetVisibleByLabel(u"DISABLE RADIO", 0);
    EXPECT_EQ(list.IsVisible(VnTrayMenuList::kDisableRadio), 0);
    EXPECT_EQ(list.IsOpenDefault(), 1);
    list.SetVisibleByLabel(u"open radio manager", 0);
    EXPECT_EQ(list.IsOpenDefault(), 0);
    EXPECT_EQ(UserValue(u"TRAXOpenTQZ"), DWORD{0});
    EXPECT_EQ(UserValue(u"TRAXDisableRadio"), DWORD{0});
    EXPECT_EQ(VnTrayMenuList({}).IsOpenDefault(), 0) << "read back";
}

// ---- Preferences ----

TEST_F(Tray, PreferencesRoundTripTheTicksAndTheRunValue) {
    SetUserValue(u"TRAXManualLogin", 0);
    // 0x0B is 1 + 2 + 8, so bits 0, 1 and 3 are set.
    SetUserValue(u"KOVUPreferences", 0x0B);  // Exit, Open, Manual Login
    VnTrayMenuList list({});
    {
        VnTrayPrefsDlg dialog(list);
        // The user's actions are queued first because DoModal does not return until the dialog
        // closes.
        Ui().AddIdleStep([&] {
            HWND lines = ::GetDlgItem(dialog.m_hWnd, IDC_TRAY_MENU_LIST);
            std::vector<std::u16string> texts;
            // The list has rows only for offered entries, so a row number is not an entry index:
            // Manual Login is entry 3 but sits in row 2.
            for (const KrlListLine& line : Record(lines).lines) {
                texts.push_back(line.text);
            }
            EXPECT_EQ(texts, (std::vector<std::u16string>{u"Exit", u"Open Radio Manager",
                                                          u"Manual Login"}));
            EXPECT_EQ(Record(dialog.m_hWnd).text, u"Radio Manager Preferences");
            EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TRAY_AUTOSTART), 0u);
            // Manual Login starts unticked; the user ticks it and unticks Exit.
            KrlUserDoubleClicks(lines, 2);
        });
        Ui().AddIdleStep(
            [&] { KrlUserDoubleClicks(::GetDlgItem(dialog.m_hWnd, IDC_TRAY_MENU_LIST), 0); });
        Ui().AddIdleStep([&] {
            KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_TRAY_AUTOSTART));
            KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDOK));
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(UserValue(u"TRAXManualLogin"), DWORD{1});
    EXPECT_EQ(UserValue(u"TRAXExit"), DWORD{0});
    EXPECT_EQ(UserValue(u"TRAXOpenTQZ"), std::nullopt) << "unchanged entries are not written";
    // The program registers itself for autostart, so the expected command is this test's own path,
    // in quotes, followed by the switch.
    const std::u16string program = std::filesystem::read_symlink("/proc/self/exe").u16string();
    EXPECT_EQ(VnAutostartValueName(), u"radiomgr_tray_test");
    EXPECT_EQ(RunValue(), u"\"" + program + u"\" -nogui");

    // A fresh model reads it all back; Cancel changes nothing; unticking deletes the Run value.
    VnTrayMenuList again({});
    EXPECT_EQ(again.IsAutostart(), 1);
    EXPECT_EQ(again.IsVisible(VnTrayMenuList::kExit), 0);
    {
        VnTrayPrefsDlg dialog(again);
        // Changes both the autostart box and the Exit row, so that Cancel has something to discard
        // in each.
        Ui().AddIdleStep([&] {
            KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_TRAY_AUTOSTART));
            KrlUserDoubleClicks(::GetDlgItem(dialog.m_hWnd, IDC_TRAY_MENU_LIST), 0);
        });
        Ui().AddIdleStep([&] { KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDCANCEL)); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(RunValue().has_value());
    EXPECT_EQ(UserValue(u"TRAXExit"), DWORD{0});
    {
        // Opened on the same model as the cancelled dialog: the box must be ticked again, or the
        // discarded change would have stayed in the model.
        VnTrayPrefsDlg dialog(again);
        Ui().AddIdleStep([&] {
            EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TRAY_AUTOSTART), 1u);
            KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_TRAY_AUTOSTART));
            KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDOK));
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // The value has to be gone, not merely empty.
    EXPECT_EQ(RunValue(), std::nullopt);
    EXPECT_EQ(VnTrayMenuList({}).IsAutostart(), 0);
}

// ---- Icon ----

// The sheet's part: routes the callback and "TaskbarCreated" to the icon, records commands.
class Owner : public CWnd {
public:
    Owner() { CreateEx(0, nullptr, u"owner", 0, RECT{}, nullptr, 0); }
    ~Owner() override { DestroyWindow(); }
    // Not owned. It must be set before messages are dispatched, since both handlers use it
    // unchecked, and none may arrive once the icon is gone.
    VnTrayIcon* icon = nullptr;
    std::vector<UINT> commands;
    // The system gives the same number to everyone who registers this name, which is how the
    // host's broadcast finds the handler.
    static inline UINT taskbar_created = RegisterWindowMessageW(u"TaskbarCreated");

    LRESULT OnTray(WPARAM w, LPARAM l) { return icon->OnTrayNotification(w, l); }
    LRESULT OnTaskbar(WPARAM w, LPARAM l) { return icon->OnTaskbarCreated(w, l); }
    BOOL OnCommand(WPARAM wparam, LPARAM) override {
        commands.push_back(static_cast<UINT>(wparam));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
// WM_APP + 0x01 must be the message passed to SetNotifyWindow, or the icon's notifications would
// not reach OnTray.
BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_MESSAGE(WM_APP + 0x01, &Owner::OnTray)
ON_REGISTERED_MESSAGE(Owner::taskbar_created, &Owner::OnTaskbar)
END_MESSAGE_MAP()

class FixedTip : public VnTrayTipSource {
public:
    bool ReadTipFacts(VnTrayTipFacts* facts) override {
        *facts = Facts();
        return true;
    }
};

// Handles everything queued and returns without waiting, so a test can check the outcome of a
// simulated action straight afterwards.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

TEST_F(Tray, IconFollowsItsIdRestartsWithTheHostAndOpensItsMenu) {
    Owner owner;
    VnTrayMenuList list({});
    FixedTip tips;
    // Held by pointer so that the test can end the icon early and watch it disappear. The owner,
    // list and tip source are declared first and so outlive it.
    auto icon = std::make_unique<VnTrayIcon>(IDR_TRAY);
    owner.icon = icon.get();
    icon->SetNotifyWindow(&owner, WM_APP + 0x01);
    icon->SetMenuList(&list);
    icon->SetTipSource(&tips);
    EXPECT_EQ(icon->GetShellVersion(), 6u << 16);
    EXPECT_EQ(std::u16string(icon->GetTip()), u"Radio Manager");
    const auto shown = [&] {
        return Ui().TrayIcons().size();
    };
    // Needs at least one icon in the tray, so the number shown is asserted first.
    const auto tip = [&] {
        return Ui().TrayIcons().begin()->second.tip;
    };

    EXPECT_TRUE(icon->SetIcon(8058));
    ASSERT_EQ(shown(), 1u);
    EXPECT_EQ(tip(), u"Radio Manager - any, excellent signal");
    EXPECT_EQ(Ui().TrayIcons().begin()->second.callback, WM_APP + 0x01u);
    // A second picture replaces the first in place: the tray still holds one icon, with a new tip.
    EXPECT_TRUE(icon->SetIcon(8053));
    ASSERT_EQ(shown(), 1u);
    EXPECT_EQ(tip(), u"Radio Manager - any, not connected");

    // The tray host goes and comes back: the icon is added again with its last picture.
    const HICON last = icon->GetIconHandle();
    Ui().StopTrayHost();
    EXPECT_EQ(shown(), 0u);
    Ui().StartTrayHost();
    // Delivers the restart message to the owner, which passes it to OnTaskbarCreated; that call
    // puts the icon back.
    Pump();
    ASSERT_EQ(shown(), 1u);
    EXPECT_EQ(Ui().TrayIcons().begin()->second.icon, last);

    // Mouse over: the tip from the facts. Right click: the menu, Open as its default; a double
    // click opens the main window.
    Ui().UserTrayAction(owner.m_hWnd, IDR_TRAY, WM_MOUSEMOVE);
    // The mouse move travels through the owner's OnTray to the icon, which then swaps the
    // picture's tip for one composed from FixedTip's facts.
    Pump();
    EXPECT_EQ(tip(), u"Lab\nAssociated\n-50 dBm\n54 Mbps, 11g\nWireless Adapter\n10.0.0.2");
    // The answer is prepared before the right click because the menu opens and closes while that
    // click is being handled.
    Ui().AnswerPopupMenu(ID_TRAY_PREFERENCES);
    Ui().UserTrayAction(owner.m_hWnd, IDR_TRAY, WM_RBUTTONUP);
    Pump();
    ASSERT_EQ(Ui().menus.size(), 1u);
    EXPECT_EQ(Ui().menus[0].owner, owner.m_hWnd);
    EXPECT_NE(std::find(Ui().menus[0].ids.begin(), Ui().menus[0].ids.end(), ID_TRAY_OPEN),
              Ui().menus[0].ids.end());
    Ui().UserTrayAction(owner.m_hWnd, IDR_TRAY, WM_LBUTTONDBLCLK);
    Pump();
    // The menu choice and the double click both arrive as ordinary commands, in the order the user
    // made them.
    EXPECT_EQ(owner.commands, (std::vector<UINT>{ID_TRAY_PREFERENCES, ID_TRAY_OPEN}));

    // Removing it twice removes it once; the object's end removes a shown icon.
    EXPECT_TRUE(icon->SetIcon(0));
    EXPECT_EQ(shown(), 0u);
    // Removing an icon that is no longer shown still counts as success.
    EXPECT_TRUE(icon->SetIcon(0));
    EXPECT_TRUE(icon->SetIcon(8080));
    EXPECT_EQ(shown(), 1u);
    // Ends the icon while it is shown, without SetIcon(0), to check that its destructor clears the
    // tray.
    icon.reset();
    EXPECT_EQ(shown(), 0u);
}

}  // namespace
