// Menus as records: items by command id or position, submenus, states, the system menu, and
// popup menus shown through the back end.
#include <map>
#include <memory>

#include "win32/errors.h"
#include "window/cmenu.h"
#include "window/cwnd.h"
#include "window/menu.h"
#include "window/menu_record.h"
#include "window/resources.h"
#include "window/user.h"
#include "window/win_app.h"
#include "window_internal.h"

namespace {

// Keeps all menus in a table that maps handle values to records, with the Windows menu functions
// working on those records. Most item functions go through FindItem, which resolves a position or
// command id to a record and an index, and then report the change to windows that have a menu bar.
// Popup menus are shown by the back end, and the chosen command is returned or posted to the
// owner. CMenu wraps a handle and may own it, whereas the wrappers made by FromHandle live in the
// table and go away with their menu. The table has no lock of its own.
struct MenuTable {
    std::map<uintptr_t, std::unique_ptr<KrlMenuRecord>> menus;
    std::map<uintptr_t, std::unique_ptr<CMenu>> wrappers;
    uintptr_t next = 0x100000;
};

MenuTable& Menus() {
    static MenuTable table;
    return table;
}

HMENU NewMenu(bool popup) {
    MenuTable& table = Menus();
    // The counter only moves forward, giving 0x100004, then 0x100008. A destroyed menu's handle is
    // thus not handed out again, and looking it up fails.
    table.next += 4;
    auto record = std::make_unique<KrlMenuRecord>();
    record->popup = popup;
    table.menus.emplace(table.next, std::move(record));
    return reinterpret_cast<HMENU>(table.next);
}

// Points into a live record, so it is good only until that menu's items change or the menu is
// destroyed.
struct Found {
    KrlMenuRecord* menu;
    size_t index;
};

// The item by position, or by command id searched through submenus depth first.
bool FindItem(HMENU menu, UINT item, UINT flags, Found& found) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr) {
        return false;
    }
    // A position counts only the items of this menu, including separators and popups, and does not
    // reach into submenus.
    if ((flags & MF_BYPOSITION) != 0) {
        if (item >= record->items.size()) {
            return false;
        }
        found = {record, item};
        return true;
    }
    for (size_t i = 0; i < record->items.size(); ++i) {
        const KrlMenuItem& entry = record->items[i];
        // Popups and separators are skipped here, so searching for id 0 does not hit a separator.
        // With duplicate ids the first match wins.
        if ((entry.flags & MF_POPUP) == 0 && (entry.flags & MF_SEPARATOR) == 0 &&
            entry.id == item) {
            found = {record, i};
            return true;
        }
        // On a match, found names the submenu that holds the item, so callers must edit found.menu
        // and not the menu they passed in.
        if ((entry.flags & MF_POPUP) != 0 && FindItem(entry.submenu, item, flags, found)) {
            return true;
        }
    }
    return false;
}

KrlMenuItem MakeItem(UINT flags, UINT_PTR item, LPCWSTR text) {
    KrlMenuItem entry;
    // Only type and state bits are stored; lookup flags such as MF_BYPOSITION are dropped.
    entry.flags =
        flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_DEFAULT);
    if ((flags & MF_POPUP) != 0) {
        // For a popup the item argument is the submenu's handle and not a command id.
        entry.submenu = reinterpret_cast<HMENU>(item);
    } else {
        // Command ids are 16 bits wide, as in the low word of WM_COMMAND: 0x1F060 is stored as
        // 0xF060.
        entry.id = static_cast<UINT>(item & 0xFFFF);
    }
    if ((flags & MF_SEPARATOR) == 0 && text != nullptr) {
        entry.text = text;
    }
    return entry;
}

UINT StateOf(const KrlMenuItem& item) {
    return item.flags &
           (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_DEFAULT);
}

void MenuChanged(HMENU /*menu*/) {
    // Menus are read by the back end when they are shown; the menu bar is re-read on change.
    for (HWND window : KrlTopLevelWindows()) {
        KrlWindowRecord* record = KrlFindWindowRecord(window);
        // The changed menu may sit deep inside a bar, so each top-level window with a menu is
        // told, without checking whether the menu belongs to it.
        if (record != nullptr && record->menu != nullptr) {
            krlwin::Changed(window, KrlWindowChange::Menu);
        }
    }
}

}  // namespace

KrlMenuRecord* KrlFindMenuRecord(HMENU menu) {
    auto& menus = Menus().menus;
    auto it = menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == menus.end() ? nullptr : it->second.get();
}

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The submenu handles are copied out because erasing the record frees its item list.
    std::vector<HMENU> submenus;
    for (const KrlMenuItem& item : record->items) {
        if ((item.flags & MF_POPUP) != 0) {
            submenus.push_back(item.submenu);
        }
    }
    // The record goes before the recursion, so a submenu that led back to this menu would find
    // nothing and the recursion would stop.
    Menus().menus.erase(reinterpret_cast<uintptr_t>(menu));
    // This frees the wrapper that CMenu::FromHandle gave out, so pointers obtained from it end
    // here.
    Menus().wrappers.erase(reinterpret_cast<uintptr_t>(menu));
    for (HMENU submenu : submenus) {
        DestroyMenu(submenu);
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return KrlFindMenuRecord(menu) != nullptr ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    record->items.push_back(MakeItem(flags, item, text));
    MenuChanged(menu);
    return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    Found found{};
    // Without MF_BYPOSITION the position is a command id, and the new item lands before that
    // command, possibly inside a submenu. An invalid menu also takes this branch, and AppendMenuW
    // then sets the error.
    if (!FindItem(menu, position, flags, found)) {
        // Windows appends when the position is past the end.
        return AppendMenuW(menu, flags & ~MF_BYPOSITION, item, text);
    }
    // Inserting at index 1 of A, B gives A, new, B.
    found.menu->items.insert(found.menu->items.begin() + static_cast<long>(found.index),
                             MakeItem(flags, item, text));
    MenuChanged(menu);
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    Found found{};
    if (!FindItem(menu, position, flags, found)) {
        return FALSE;
    }
    // The whole item is replaced, so a check mark or gray state that is not in flags is lost.
    found.menu->items[found.index] = MakeItem(flags, item, text);
    MenuChanged(menu);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Found found{};
    if (!FindItem(menu, position, flags, found)) {
        return FALSE;
    }
    // Only the item goes. A submenu it pointed to stays alive, and its handle is then the caller's
    // to destroy or reuse; DeleteMenu destroys it as well.
    found.menu->items.erase(found.menu->items.begin() + static_cast<long>(found.index));
    MenuChanged(menu);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Found found{};
    if (!FindItem(menu, position, flags, found)) {
        return FALSE;
    }
    // Read before the erase, which destroys the item. Since FindItem skips popups when it searches
    // by id, a submenu is reached only by position.
    HMENU submenu = found.menu->items[found.index].submenu;
    found.menu->items.erase(found.menu->items.begin() + static_cast<long>(found.index));
    if (submenu != nullptr) {
        DestroyMenu(submenu);
    }
    MenuChanged(menu);
    return TRUE;
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Found found{};
    if (!FindItem(menu, item, flags, found)) {
        return static_cast<DWORD>(-1);
    }
    KrlMenuItem& entry = found.menu->items[found.index];
    DWORD previous = entry.flags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is 0, so passing it clears both bits. For a grayed item that call returns
    // MF_GRAYED, the state before the change.
    entry.flags = (entry.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    MenuChanged(menu);
    return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Found found{};
    if (!FindItem(menu, item, flags, found)) {
        return static_cast<DWORD>(-1);
    }
    KrlMenuItem& entry = found.menu->items[found.index];
    DWORD previous = entry.flags & MF_CHECKED;
    // MF_UNCHECKED is 0, so passing it simply clears the mark; the other state bits stay as they
    // were.
    entry.flags = (entry.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    MenuChanged(menu);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Found found{};
    if (!FindItem(menu, item, flags, found)) {
        // This value has all bits set, so callers must compare with it before they test single
        // flags.
        return static_cast<UINT>(-1);
    }
    return StateOf(found.menu->items[found.index]);
}

int GetMenuItemCount(HMENU menu) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    return record != nullptr ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr || position < 0 ||
        static_cast<size_t>(position) >= record->items.size()) {
        return static_cast<UINT>(-1);
    }
    const KrlMenuItem& item = record->items[static_cast<size_t>(position)];
    // A popup has no command id, so it gives the same -1 as a position out of range.
    return (item.flags & MF_POPUP) != 0 ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr || position < 0 ||
        static_cast<size_t>(position) >= record->items.size()) {
        return nullptr;
    }
    // Null for an item that is not a popup.
    return record->items[static_cast<size_t>(position)].submenu;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int size, UINT flags) {
    Found found{};
    if (!FindItem(menu, item, flags, found)) {
        return 0;
    }
    const std::u16string& label = found.menu->items[found.index].text;
    // Without a buffer this is a length query; the result leaves out the terminator.
    if (text == nullptr || size <= 0) {
        return static_cast<int>(label.size());
    }
    // One place is kept for the terminator: "Close" with size 4 is copied as "Clo" and returns 3,
    // and size 1 writes only the terminator.
    size_t count = std::min(label.size(), static_cast<size_t>(size - 1));
    std::copy_n(label.data(), count, text);
    text[count] = 0;
    return static_cast<int>(count);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr) {
        return FALSE;
    }
    // Cleared first, so setting a new default replaces the old one in this menu. The old one is
    // gone even if the lookup below fails.
    for (KrlMenuItem& entry : record->items) {
        entry.flags &= ~MF_DEFAULT;
    }
    // An item of -1 asks for no default at all, so clearing was the whole job.
    if (item == static_cast<UINT>(-1)) {
        return TRUE;
    }
    Found found{};
    if (!FindItem(menu, item, by_position != 0 ? MF_BYPOSITION : MF_BYCOMMAND, found)) {
        return FALSE;
    }
    found.menu->items[found.index].flags |= MF_DEFAULT;
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT /*flags*/) {
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr) {
        return static_cast<UINT>(-1);
    }
    // Looks only at this menu's own items and does not descend into submenus.
    for (size_t i = 0; i < record->items.size(); ++i) {
        if ((record->items[i].flags & MF_DEFAULT) != 0) {
            return by_position != 0 ? static_cast<UINT>(i) : record->items[i].id;
        }
    }
    return static_cast<UINT>(-1);
}

HMENU GetMenu(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    return record != nullptr ? record->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    // A null menu is allowed and takes the bar away. The menu that was set before is not
    // destroyed, so its handle stays with the caller.
    if (record == nullptr || (menu != nullptr && !IsMenu(menu))) {
        return FALSE;
    }
    record->menu = menu;
    krlwin::Changed(window, KrlWindowChange::Menu);
    return TRUE;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return nullptr;
    }
    // Reverting discards the customised copy and returns null; the next call without revert builds
    // the standard menu afresh.
    if (revert != FALSE) {
        if (record->system_menu != nullptr) {
            DestroyMenu(record->system_menu);
            record->system_menu = nullptr;
        }
        return nullptr;
    }
    // Built on first use and kept in the window's record, so items a caller adds are still there
    // on the next call.
    if (record->system_menu == nullptr) {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, SC_RESTORE, u"&Restore");
        AppendMenuW(menu, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, SC_CLOSE, u"&Close");
        record->system_menu = menu;
    }
    return record->system_menu;
}

// Windows sends WM_INITMENUPOPUP to the owner before showing, then the back end shows the menu.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner,
                    const RECT* /*rect*/) {
    if (!IsMenu(menu) || !IsWindow(owner)) {
        // If both handles are bad, the menu is the one reported.
        SetLastError(IsMenu(menu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Sent and not posted, so the owner has finished updating the items when the back end reads
    // them.
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    UINT chosen = KrlWindowBackend().TrackPopupMenu(menu, POINT{x, y}, owner);
    // The caller gets the command id itself and no message is sent; 0 means that nothing was
    // chosen.
    if ((flags & TPM_RETURNCMD) != 0) {
        return static_cast<BOOL>(chosen);
    }
    if (chosen != 0 && (flags & TPM_NONOTIFY) == 0) {
        // Posted, so the command runs from the owner's message loop after this function has
        // returned. With TPM_NONOTIFY the choice shows only in the result.
        PostMessageW(owner, WM_COMMAND, chosen, 0);
    }
    return chosen != 0 ? TRUE : FALSE;
}

CMenu::~CMenu() {
    if (owned_ && m_hMenu != nullptr) {
        ::DestroyMenu(m_hMenu);
    }
}

CMenu* CMenu::FromHandle(HMENU menu) {
    if (!IsMenu(menu)) {
        return nullptr;
    }
    auto& wrappers = Menus().wrappers;
    // One wrapper exists per handle, so repeated calls return the same pointer until DestroyMenu
    // erases it. FromHandle does not take ownership.
    auto& wrapper = wrappers[reinterpret_cast<uintptr_t>(menu)];
    if (!wrapper) {
        wrapper = std::make_unique<CMenu>();
        wrapper->m_hMenu = menu;
    }
    return wrapper.get();
}

BOOL CMenu::LoadMenu(UINT id) {
    HMENU menu = LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
    if (menu == nullptr) {
        // The null module is tried when the current resource module has no such menu.
        menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(id));
    }
    return menu != nullptr && Attach(menu);
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::Attach(HMENU menu) {
    // Refused while a menu is held, so an owned handle is not overwritten. On success this object
    // destroys the menu in its destructor unless Detach is called first.
    if (menu == nullptr || m_hMenu != nullptr) {
        return FALSE;
    }
    m_hMenu = menu;
    owned_ = true;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    owned_ = false;
    return menu;
}

BOOL CMenu::DestroyMenu() {
    // Ownership is given up before the menu is destroyed, so the destructor does not try again.
    HMENU menu = Detach();
    return menu != nullptr ? ::DestroyMenu(menu) : FALSE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text) {
    // With no menu attached the handle is null, which has no record, so this and the forwarding
    // methods below report failure in the way the global functions do.
    return ::AppendMenuW(m_hMenu, flags, id, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    return ::InsertMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    return ::ModifyMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    return ::RemoveMenu(m_hMenu, position, flags);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    return ::DeleteMenu(m_hMenu, position, flags);
}
UINT CMenu::EnableMenuItem(UINT id, UINT flags) {
    return ::EnableMenuItem(m_hMenu, id, flags);
}
UINT CMenu::CheckMenuItem(UINT id, UINT flags) {
    return ::CheckMenuItem(m_hMenu, id, flags);
}
UINT CMenu::GetMenuState(UINT id, UINT flags) const {
    return ::GetMenuState(m_hMenu, id, flags);
}
int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}
UINT CMenu::GetMenuItemID(int position) const {
    return ::GetMenuItemID(m_hMenu, position);
}
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
    Found found{};
    // Reads the label straight from the record, so it needs no buffer and does not truncate; a
    // missing item leaves the text empty.
    if (!FindItem(m_hMenu, id, flags, found)) {
        text.Empty();
        return 0;
    }
    text = CString(found.menu->items[found.index].text);
    return text.GetLength();
}
CMenu* CMenu::GetSubMenu(int position) const {
    // FromHandle turns the null handle of an ordinary item into a null pointer. The result belongs
    // to the table and must not be deleted by the caller.
    return FromHandle(::GetSubMenu(m_hMenu, position));
}
BOOL CMenu::SetDefaultItem(UINT item, BOOL by_position) {
    return ::SetMenuDefaultItem(m_hMenu, item, by_position);
}
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : nullptr,
                            rect);
}
