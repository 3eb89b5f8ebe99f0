/*
 * Keeps one notification-area icon in step with the shell through a single record that successive
 * calls reuse. SetIcon loads the tip and picture of a resource id and passes them to
 * SetIconHandle, which chooses between adding, changing and deleting. Mouse messages come back
 * through OnTrayNotification, which refreshes the tip or goes on to ShowMenu. The owner window and
 * callback should be set before the first icon, because they reach the shell only with a
 * SetIconHandle call.
 */
#include "vn_tray_icon.h"

#include <algorithm>
#include <iterator>

#include "tray_ids.h"
#include "vn_tray_menu_list.h"
#include "window/menu.h"
#include "window/user.h"

namespace {

constexpr DWORD kFirstRecordSize = 152;
constexpr DWORD kVersion5RecordSize = 936;
constexpr size_t kTipUnits = 127;

// Packs the version as major in the high word and minor in the low word, so 5.0 gives 0x50000; 0
// means it could not be read.
uint32_t QueryShellVersion() {
    HMODULE shell = LoadLibraryW(u"Shell32.dll");
    if (shell == nullptr) {
        return 0;
    }
    uint32_t version = 0;
    if (auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(shell, "DllGetVersion"))) {
        DLLVERSIONINFO info{sizeof(DLLVERSIONINFO), 0, 0, 0, 0};
        if (SUCCEEDED(get(&info))) {
            version = (info.dwMajorVersion << 16) | (info.dwMinorVersion & 0xFFFF);
        }
    }
    FreeLibrary(shell);
    return version;
}

}  // namespace

VnTrayIcon::VnTrayIcon(UINT id) : id_(id), shell_version_(QueryShellVersion()) {
    // The size tells the shell which layout of the record to read, so an older shell gets the
    // shorter one.
    record_.cbSize = shell_version_ >= kVnShellVersion5 ? kVersion5RecordSize : kFirstRecordSize;
    record_.uID = id;
    // The first tip is the program's own string: the language library's string of that number
    // is a profile page's label.
    WCHAR tip[kTipUnits + 1] = {};
    LoadStringW(AfxGetInstanceHandle(), id, tip, static_cast<int>(std::size(tip)));
    SetTip(tip);
}

VnTrayIcon::~VnTrayIcon() {
    // Takes the icon out of the tray; when none is held, this returns without calling the shell.
    SetIcon(0);
}

void VnTrayIcon::SetNotifyWindow(CWnd* window, UINT message) {
    owner_ = window != nullptr ? window->m_hWnd : nullptr;
    callback_ = message;
}

void VnTrayIcon::SetTip(const WCHAR* text) {
    const std::u16string_view view(text != nullptr ? text : u"");
    // A longer text is cut to 127 units, which leaves room for the terminator.
    const size_t units = std::min(view.size(), kTipUnits);
    std::copy_n(view.begin(), units, record_.szTip);
    record_.szTip[units] = u'\0';
}

BOOL VnTrayIcon::SetIcon(UINT resource_id) {
    if (resource_id == 0) {
        return SetIconHandle(nullptr, nullptr);
    }
    CString tip;
    tip.LoadString(resource_id);
    SetTip(tip);
    auto icon = static_cast<HICON>(
        LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resource_id), IMAGE_ICON, 16, 16, 0));
    // If the picture did not load, the handle is null and the call removes the icon held so far.
    return SetIconHandle(icon, nullptr);
}

// The held and the given icon decide the action: none held and one given adds, both changes, held
// but null given deletes, and neither is a success with nothing done.
BOOL VnTrayIcon::SetIconHandle(HICON icon, const WCHAR* tip) {
    DWORD action = NIM_ADD;
    if (icon != nullptr) {
        action = icon_ != nullptr ? NIM_MODIFY : NIM_ADD;
    } else if (icon_ == nullptr) {
        return TRUE;
    } else {
        action = NIM_DELETE;
    }
    if (tip != nullptr) {
        SetTip(tip);
    }
    record_.hWnd = owner_;
    record_.hIcon = icon;
    // The flags are built afresh each time, since UpdateTooltip leaves only NIF_TIP in the shared
    // record.
    record_.uFlags = NIF_ICON;
    record_.uFlags |= record_.szTip[0] != u'\0' ? NIF_TIP : 0;
    record_.uFlags |= callback_ != 0 && owner_ != nullptr ? NIF_MESSAGE : 0;
    record_.uCallbackMessage = callback_;
    const BOOL done = Shell_NotifyIconW(action, &record_);
    // The icon is held even when the tray host is away, so that it comes back with the host.
    icon_ = action == NIM_DELETE ? nullptr : icon;
    return done;
}

BOOL VnTrayIcon::UpdateTooltip(const CString& text) {
    SetTip(text);
    // With this flag alone the shell leaves the picture and the callback as they are.
    record_.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &record_);
}

LRESULT VnTrayIcon::OnTrayNotification(WPARAM /*wparam*/, LPARAM lparam) {
    switch (static_cast<UINT>(lparam)) {
    case WM_MOUSEMOVE: {
        VnTrayTipFacts facts;
        // Without a source, or when it returns false, the tip is composed from null facts.
        const bool known = tip_source_ != nullptr && tip_source_->ReadTipFacts(&facts);
        UpdateTooltip(VnComposeTrayTip(known ? &facts : nullptr, shell_version_));
        return 1;
    }
    case WM_RBUTTONUP:
        return ShowMenu(false);
    case WM_LBUTTONDBLCLK:
        return ShowMenu(true);
    default:
        return 1;
    }
}

LRESULT VnTrayIcon::ShowMenu(bool double_click) {
    CMenu menu;
    if (!menu.LoadMenu(id_)) {
        return 0;
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) {
        return 0;
    }
    // The menu is loaded before this test, so a double click also returns 0 when the menu resource
    // is missing.
    if (double_click) {
        SendMessageW(owner_, WM_COMMAND, ID_TRAY_OPEN, 0);
        return 1;
    }
    if (menu_list_ != nullptr && menu_list_->IsOpenDefault()) {
        popup->SetDefaultItem(ID_TRAY_OPEN);
    }
    ::SetForegroundWindow(owner_);
    POINT at{};
    GetCursorPos(&at);
    // TrackPopupMenu returns only when the menu closes, so GetShownMenu gives the handle to code
    // that runs meanwhile. It is cleared before the local menu is destroyed.
    shown_menu_ = *popup;
    ::TrackPopupMenu(*popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner_, nullptr);
    shown_menu_ = nullptr;
    // Together with bringing the owner to the foreground beforehand, this empty message lets a
    // tray menu close properly when the user clicks elsewhere.
    PostMessageW(owner_, WM_NULL, 0, 0);
    return 1;
}

LRESULT VnTrayIcon::OnTaskbarCreated(WPARAM /*wparam*/, LPARAM /*lparam*/) {
    HICON icon = icon_;
    // Forgetting the icon first makes SetIconHandle add it; otherwise it would try to change an
    // icon the new tray host does not know.
    icon_ = nullptr;
    SetIconHandle(icon, nullptr);
    return 0;
}
