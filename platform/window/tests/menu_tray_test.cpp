// Menus from resources, popup menus, the system menu and the notification-area icon.
#include "window/menu_record.h"
#include "window_testing/headless_fixture.h"

namespace {

// Drives menus, system commands and the tray icon against the headless back end, with the test in
// the user's place: it sets an answer or injects an action, then pumps the messages that result. A
// recording window keeps what reaches it (command ids, tray mouse messages, returns of the
// taskbar, menus about to open) in public members that the tests compare. Posted messages get
// there only once Drain has dispatched them, while sent ones have arrived when SendMessage
// returns. The fixture resets the back end around each test and destroys the top-level windows
// left over.
class Owner : public CWnd {
public:
    std::vector<UINT> commands;
    std::vector<LPARAM> tray;
    int taskbar_created = 0;
    std::vector<HMENU> prepared;  // WM_INITMENU's menus
    // LOWORD keeps the 16-bit id and drops the notification code in the high word; as an unsigned
    // value, 33305 stays 33305 although it is above 0x7FFF.
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override {
        commands.push_back(LOWORD(wparam));
        return CWnd::OnCommand(wparam, lparam);
    }

private:
    // Grays by command id, not by position, because the menu passed in is the top-level one and
    // the item sits in its submenu.
    void OnInitMenu(CMenu* menu) {
        prepared.push_back(menu->m_hMenu);
        menu->EnableMenuItem(32776, MF_BYCOMMAND | MF_GRAYED);
    }
    LRESULT OnTray(WPARAM, LPARAM lparam) {
        tray.push_back(lparam);
        return 0;
    }
    LRESULT OnTaskbarCreated(WPARAM, LPARAM) {
        ++taskbar_created;
        return 0;
    }
    // The id is known only at run time, so the message map takes it from a variable through
    // ON_REGISTERED_MESSAGE.
    static UINT taskbar_message;
    DECLARE_MESSAGE_MAP()
};
UINT Owner::taskbar_message = RegisterWindowMessageW(u"TaskbarCreated");
BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_WM_INITMENU()
ON_MESSAGE(WM_APP + 0x01, &Owner::OnTray)
ON_REGISTERED_MESSAGE(taskbar_message, &Owner::OnTaskbarCreated)
END_MESSAGE_MAP()

void Drain() {
    MSG message;
    // Stops at an empty queue instead of waiting, so whatever is to be seen must be posted before
    // the call; messages that handlers post meanwhile are served too.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

using MenuRules = Headless;

TEST_F(MenuRules, ResourceMenuKeepsItsIdsStatesAndTexts) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(149));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, popup);
    ASSERT_EQ(5, popup->GetMenuItemCount());
    EXPECT_EQ(32778u, popup->GetMenuItemID(0));
    EXPECT_EQ(MF_SEPARATOR, popup->GetMenuState(1, MF_BYPOSITION));
    EXPECT_EQ(MF_CHECKED, popup->GetMenuState(33305, MF_BYCOMMAND));
    CString text;
    popup->GetMenuString(32781, text, MF_BYCOMMAND);
    EXPECT_EQ(u"&Preferences...", text);

    // EnableMenuItem and CheckMenuItem return the state from before the call: 0 for an item that
    // was enabled, MF_CHECKED for one that was checked, and -1 for an id that is not there.
    EXPECT_EQ(0u, popup->EnableMenuItem(32776, MF_BYCOMMAND | MF_GRAYED));
    EXPECT_EQ(MF_GRAYED, popup->GetMenuState(32776, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(MF_CHECKED, popup->CheckMenuItem(33305, MF_BYCOMMAND | MF_UNCHECKED));
    EXPECT_EQ(static_cast<UINT>(-1), popup->EnableMenuItem(12345, MF_BYCOMMAND));
    // Commands above 0x7FFF, inserted as the profile submenu is.
    CMenu profiles;
    profiles.CreatePopupMenu();
    profiles.AppendMenu(MF_STRING, 32900, u"ZPT");
    profiles.AppendMenu(MF_STRING, 33000, u"Office");
    // Detach gives the popup's handle to the menu it is inserted in; otherwise the destructor of
    // profiles would destroy a submenu still in use.
    ASSERT_TRUE(popup->InsertMenu(2, MF_BYPOSITION | MF_POPUP,
                                  reinterpret_cast<UINT_PTR>(profiles.Detach()),
                                  u"Select Profile"));
    // The state is 0 because the check mark was removed above.
    EXPECT_EQ(0u, menu.GetMenuState(33305, MF_BYCOMMAND))
        << "found from the menu through its popup";
    EXPECT_EQ(0u, popup->GetMenuState(33000, MF_BYCOMMAND)) << "found inside the submenu";
    // Deleting the entry takes its submenu along, so 33000 can no longer be found.
    EXPECT_TRUE(popup->DeleteMenu(2, MF_BYPOSITION));
    EXPECT_EQ(static_cast<UINT>(-1), popup->GetMenuState(33000, MF_BYCOMMAND));
}

TEST_F(MenuRules, PopupMenuPostsTheChosenCommandOrReturnsIt) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"hidden owner", WS_POPUP, RECT{}, nullptr, 0));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(149));
    CMenu* popup = menu.GetSubMenu(0);
    popup->SetDefaultItem(32778);
    // The answer must be set before the menu is tracked; 0 stands for a menu closed without a
    // choice.
    Ui().AnswerPopupMenu(33305);
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 10, 20, &owner));
    Ui().AnswerPopupMenu(0);
    EXPECT_FALSE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 10, 20, &owner)) << "dismissed";
    Ui().AnswerPopupMenu(32776);
    // With TPM_RETURNCMD the id is the return value and no command is posted, so 32776 must not
    // show up in owner.commands after Drain.
    EXPECT_EQ(32776, popup->TrackPopupMenu(TPM_RETURNCMD, 10, 20, &owner));
    Drain();
    EXPECT_EQ((std::vector<UINT>{33305}), owner.commands) << "only the posted one";
    // The dismissed menu is recorded as well, hence three. A checked item's text is recorded with
    // "[x] " in front.
    ASSERT_EQ(3u, Ui().menus.size());
    EXPECT_EQ(u"[x] Disable WLAN if LAN is Connected", Ui().menus[0].items[3]);
    EXPECT_EQ(owner.m_hWnd, Ui().menus[0].owner);
    EXPECT_EQ(32778u, GetMenuDefaultItem(*popup, FALSE, 0));
}

TEST_F(MenuRules, SystemMenuCommandsMinimiseRestoreAndClose) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"window", WS_POPUP | WS_VISIBLE, RECT{}, nullptr, 0));
    CMenu* system = owner.GetSystemMenu(FALSE);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(0u, system->GetMenuState(SC_RESTORE, MF_BYCOMMAND));
    owner.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(owner.IsIconic());
    EXPECT_FALSE(owner.IsWindowVisible());
    owner.SendMessage(WM_SYSCOMMAND, SC_RESTORE | 0x2);  // the low four bits are ignored
    EXPECT_FALSE(owner.IsIconic());
    EXPECT_TRUE(owner.IsWindowVisible());
    // The handle is kept in a local because closing clears owner.m_hWnd.
    HWND window = owner.m_hWnd;
    owner.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(IsWindow(window)) << "a plain window is destroyed by WM_CLOSE";
    EXPECT_EQ(nullptr, owner.m_hWnd);
}

TEST_F(MenuRules, OpeningTheMenuBarOrSystemMenuLetsTheWindowPrepareItFirst) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"window", WS_POPUP | WS_VISIBLE, RECT{}, nullptr, 0));
    // The flag picks the menu: false for the menu bar, true for the system menu.
    KrlUserOpensMenu(owner, false);
    EXPECT_TRUE(owner.prepared.empty()) << "no menu bar, nothing to open";
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(149));
    ASSERT_TRUE(owner.SetMenu(&bar));
    KrlUserOpensMenu(owner, false);
    KrlUserOpensMenu(owner, true);
    ASSERT_EQ((std::vector<HMENU>{bar.m_hMenu, owner.GetSystemMenu(FALSE)->m_hMenu}),
              owner.prepared);
    EXPECT_EQ(MF_GRAYED, bar.GetMenuState(32776, MF_BYCOMMAND) & MF_GRAYED)
        << "the preparation reaches the bar's submenu";
    // The bar is destroyed before owner, being declared later, so it is taken off the window
    // first.
    owner.SetMenu(nullptr);
}

TEST_F(MenuRules, TrayIconFollowsTheTrayHostAndTaskbarCreatedAnnouncesItsReturn) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"tray owner", WS_POPUP, RECT{}, nullptr, 0));
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 149;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = WM_APP + 0x01;
    data.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(8050));
    ASSERT_NE(nullptr, data.hIcon);
    std::u16string tip = u"Wireless: connected";
    // The copy writes no terminator; the zero after the text comes from data having been
    // value-initialised.
    std::copy(tip.begin(), tip.end(), data.szTip);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "added once";
    ASSERT_EQ(1u, Ui().TrayIcons().size());
    EXPECT_EQ(tip, Ui().TrayIcons().begin()->second.tip);

    Ui().UserTrayAction(owner, 149, WM_RBUTTONUP);
    Drain();
    EXPECT_EQ((std::vector<LPARAM>{WM_RBUTTONUP}), owner.tray);

    Ui().StopTrayHost();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "no tray host";
    // A starting host announces itself by a posted message, so the counter changes only after
    // Drain.
    Ui().StartTrayHost();
    Drain();
    EXPECT_EQ(1, owner.taskbar_created);
    EXPECT_TRUE(Ui().TrayIcons().empty()) << "the new host knows no icons until they are added";
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
    DestroyIcon(data.hIcon);
}

}  // namespace
