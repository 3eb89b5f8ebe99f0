// CWnd: windows as objects.
#include <map>

#include "win32/text.h"
#include "window/cmenu.h"
#include "window/dc.h"
#include "window/dialog.h"
#include "window/user.h"
#include "window/win_app.h"
#include "window/window_directory.h"
#include "window_internal.h"
#include "window_object_access.h"

// Ties CWnd objects to window records: m_hWnd leads from object to window, and the record's object
// field leads back. Attach, Detach, CreateEx and the destructor keep the two in step, and
// FromHandle makes a temporary wrapper for a window that has no object. Most other methods pass
// m_hWnd to the global window functions or read and write the record directly. Messages enter at
// WindowProc, go to the message map or the command and notify hooks, and fall back to
// DefWindowProc.
CWnd::~CWnd() {
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        HWND window = m_hWnd;
        KrlWindowRecord* record = KrlFindWindowRecord(window);
        if (record != nullptr && record->object == this) {
            // Both links are cut before ::DestroyWindow runs, so a lookup made while the window is
            // going away can't find this partly destroyed object.
            record->object = nullptr;
        }
        m_hWnd = nullptr;
        ::DestroyWindow(window);
    }
}

// Creates nothing, unlike FromHandle: a window without an object gives nullptr. If FromHandle has
// already made a wrapper for the window, that wrapper is returned.
CWnd* CWnd::FromHandlePermanent(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    return record != nullptr ? record->object : nullptr;
}

// The result belongs to the window, not to the caller, and must not be deleted. A wrapper created
// here can be deleted later by Attach or PostNcDestroy, so don't keep the pointer for long.
CWnd* CWnd::FromHandle(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return nullptr;
    }
    if (record->object == nullptr) {
        auto* wrapper = new CWnd;
        // The flag marks the wrapper as replaceable, which lets a later Attach swap in a real
        // object.
        KrlWindowAccess::SetAutoDelete(*wrapper);
        wrapper->Attach(window);
    }
    return record->object;
}

// Fails if the window has no record or this object already holds a handle; call Detach first to
// rebind it.
BOOL CWnd::Attach(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    if (record->object != nullptr && KrlWindowAccess::AutoDelete(*record->object)) {
        CWnd* wrapper = record->object;
        // Clearing the handle first keeps the wrapper's destructor from destroying the window that
        // is being taken over. Pointers to that wrapper obtained from FromHandle are dangling
        // after the delete.
        wrapper->m_hWnd = nullptr;
        delete wrapper;
    }
    record->object = this;
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    // The record is cleared only if it still points here, so an object that has since taken over
    // the window keeps its link. The window itself stays alive.
    if (KrlWindowRecord* record = KrlFindWindowRecord(window); record && record->object == this) {
        record->object = nullptr;
    }
    m_hWnd = nullptr;
    return window;
}

// Binds this object to a control that already exists in the parent. It fails if the control is
// missing or this object already has a window.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control != nullptr && Attach(control) ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCWSTR /*class_name*/, LPCWSTR title, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id) {
    krlwin::WindowSpec spec;
    spec.kind = KrlWindowKind::Window;
    // One parent argument serves two roles: with WS_CHILD it becomes the containing parent,
    // otherwise the owner. WS_CHILD with a null parent gives a window with neither.
    bool child = (style & WS_CHILD) != 0 && parent != nullptr;
    spec.parent = child ? parent->m_hWnd : nullptr;
    spec.owner = child || parent == nullptr ? nullptr : parent->m_hWnd;
    spec.id = static_cast<int>(id);
    spec.style = style;
    spec.text = title != nullptr ? title : u"";
    spec.rect = rect;
    // The calls below go through m_hWnd, so they depend on CreateWindowRecord having bound this
    // object to the new window.
    HWND window = krlwin::CreateWindowRecord(spec, this);
    // The extended style isn't part of the spec, so it is written to the record before the window
    // is announced.
    KrlFindWindowRecord(window)->ex_style = ex_style;
    if (spec.parent == nullptr) {
        KrlStartWindowDirectory();
    }
    krlwin::Announce(window);
    SendMessage(WM_CREATE, 0, 0);
    if ((style & WS_VISIBLE) != 0) {
        ShowWindow(SW_SHOW);
    }
    // A WM_CREATE handler may already have destroyed the window. The local handle is tested
    // because m_hWnd may have been cleared by then.
    return IsWindow(window);
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
    return ::SendMessageW(m_hWnd, message, wparam, lparam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
    return ::PostMessageW(m_hWnd, message, wparam, lparam);
}

void CWnd::SetWindowText(LPCWSTR text) {
    ::SetWindowTextW(m_hWnd, text);
}

// Copies the text straight from the record; a window without one yields an empty string.
void CWnd::GetWindowText(CString& text) const {
    KrlWindowRecord* record = KrlFindWindowRecord(m_hWnd);
    text = record != nullptr ? CString(record->text) : CString();
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthW(m_hWnd);
}

BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT /*flags*/) {
    KrlWindowRecord* record = KrlFindWindowRecord(m_hWnd);
    if (record == nullptr) {
        return FALSE;
    }
    // Bits are removed before others are added, so a bit named in both arguments ends up set:
    // style 6 with remove 2 and add 3 gives 7.
    DWORD style = (record->style & ~remove) | add;
    bool changed = style != record->style;
    // WS_VISIBLE is masked out of the stored style, so use ShowWindow to change visibility.
    record->style = style & ~WS_VISIBLE;
    return changed ? TRUE : FALSE;
}

// Goes through FromHandle, so this may create a temporary wrapper; the same holds for the other
// lookups here that return a CWnd.
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const {
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetDlgItemText(int id, LPCWSTR text) {
    ::SetWindowTextW(::GetDlgItem(m_hWnd, id), text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    KrlWindowRecord* record = KrlFindWindowRecord(::GetDlgItem(m_hWnd, id));
    text = record != nullptr ? CString(record->text) : CString();
    return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (KrlWindowRecord* record = KrlFindWindowRecord(::GetDlgItem(m_hWnd, id))) {
        record->check = static_cast<int>(check);
        // The state is written straight into the record, so the change has to be reported
        // separately.
        krlwin::Changed(record->hwnd, KrlWindowChange::Selection);
    }
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    KrlWindowRecord* record = KrlFindWindowRecord(::GetDlgItem(m_hWnd, id));
    return record != nullptr ? static_cast<UINT>(record->check) : 0;
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    // A null after becomes a null handle, which equals HWND_TOP.
    return ::SetWindowPos(m_hWnd, after != nullptr ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    return ::GetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) {
    return ::SetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::UpdateWindow() {}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    return ::SetTimer(m_hWnd, id, milliseconds, procedure);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* menu) {
    return ::SetMenu(m_hWnd, menu != nullptr ? menu->m_hMenu : nullptr);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    KrlWindowRecord* record = KrlFindWindowRecord(m_hWnd);
    if (record == nullptr) {
        return nullptr;
    }
    // slot is a reference into the record, so the old icon must be read before the assignment.
    // Neither icon is destroyed here.
    HICON& slot = big ? record->big_icon : record->small_icon;
    HICON previous = slot;
    slot = icon;
    krlwin::Changed(m_hWnd, KrlWindowChange::Icon);
    return previous;
}

// Allocates a new CDC on the backend's measuring surface, whichever window asks. Each call needs a
// matching ReleaseDC, which deletes the object.
CDC* CWnd::GetDC() {
    return new CDC(&KrlWindowBackend().MeasureSurface());
}

int CWnd::ReleaseDC(CDC* dc) {
    delete dc;
    return 1;
}

CFont* CWnd::GetFont() const {
    static CFont default_font;
    return &default_font;
}

void CWnd::SetFont(CFont* font, BOOL /*redraw*/) {
    if (KrlWindowRecord* record = KrlFindWindowRecord(m_hWnd)) {
        // Only the font's handle is recorded, not the CFont, so the handle must stay valid while
        // the window uses it.
        record->font = font != nullptr ? font->m_hObject : nullptr;
    }
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
    CWinApp* app = AfxGetApp();
    // A null caption falls back to the application name, then to an empty string.
    if (caption == nullptr) {
        caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : u"";
    }
    return ::MessageBoxW(m_hWnd, text, caption, type);
}

void CWnd::WinHelp(DWORD_PTR data, UINT command) {
    CWinApp* app = AfxGetApp();
    ::WinHelpW(m_hWnd, app != nullptr ? app->m_pszHelpFilePath : nullptr, command, data);
}

// TRUE copies controls into variables, FALSE copies variables into controls. A failed validation
// throws out of DoDataExchange, so later fields are skipped while variables already filled keep
// their new values.
BOOL CWnd::UpdateData(BOOL save_and_validate) {
    CDataExchange exchange(this, save_and_validate);
    try {
        DoDataExchange(&exchange);
    } catch (const KrlDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* /*exchange*/) {}

int CWnd::RunModalLoop() {
    modal_running_ = true;
    // Cleared on entry, so an EndModalLoop call counts only once the loop has started.
    modal_ended_ = false;
    // The loop tests this copy because m_hWnd may be cleared while a message is handled.
    HWND self = m_hWnd;
    MSG message;
    while (!modal_ended_ && IsWindow(self)) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (message.message == WM_QUIT) {
            // WM_QUIT is posted again so that the enclosing message loop sees it too and can exit.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        krlwin::TranslateAndDispatch(message);
    }
    modal_running_ = false;
    // If the loop ends through WM_QUIT or the loss of the window, this is whatever modal_result_
    // already held.
    return modal_result_;
}

void CWnd::EndModalLoop(int result) {
    modal_result_ = result;
    modal_ended_ = true;
    // The loop may be blocked in WaitMessage; waking it lets it test modal_ended_ and leave.
    KrlWindowBackend().Wake();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (message == WM_COMMAND && OnCommand(wparam, lparam)) {
        return 0;
    }
    if (message == WM_NOTIFY && OnNotify(wparam, lparam, &result)) {
        return result;
    }
    // WM_COMMAND and WM_NOTIFY were already offered to the map by OnCommand and OnNotify, so they
    // are kept out here. An override of either that skips the base version also skips the map.
    if (message != WM_COMMAND && message != WM_NOTIFY &&
        DispatchToMap(message, wparam, lparam, &result)) {
        return result;
    }
    return DefWindowProc(message, wparam, lparam);
}

BOOL CWnd::PreTranslateMessage(MSG* /*message*/) {
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (DispatchToMap(WM_COMMAND, wparam, lparam, &result)) {
        return TRUE;
    }
    // The low word is the id and the high word the code: wparam 0x00010005 gives id 5, code 1.
    // This runs only when the map has no handler.
    return OnCmdMsg(LOWORD(wparam), HIWORD(wparam));
}

BOOL CWnd::OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) {
    return DispatchToMap(WM_NOTIFY, wparam, lparam, result) ? TRUE : FALSE;
}

BOOL CWnd::OnCmdMsg(UINT /*id*/, int /*code*/) {
    return FALSE;
}

// Replays the message being handled with its original parameters, so a handler that changes its
// own arguments doesn't affect it. Returns 0 when no message is current.
LRESULT CWnd::Default() {
    const MSG* current = GetCurrentMessage();
    return current != nullptr ? DefWindowProc(current->message, current->wParam, current->lParam)
                              : 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(m_hWnd, message, wparam, lparam);
}

void CWnd::PostNcDestroy() {
    if (auto_delete_) {
        // Nothing may touch the object after this call, so an override should call the base
        // version last.
        delete this;
    }
}

void CWnd::DrawItem(LPDRAWITEMSTRUCT /*draw*/) {}

void CWnd::MeasureItem(LPMEASUREITEMSTRUCT /*measure*/) {}

// This and the handlers below ignore their arguments because Default takes the parameters from the
// current message. Calling one outside message handling therefore does nothing.
void CWnd::OnClose() {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcPaint() {
    Default();
}
void CWnd::OnTimer(UINT_PTR /*id*/) {
    Default();
}
BOOL CWnd::OnHelpInfo(HELPINFO* /*info*/) {
    // The default result is passed back because the sender of this message reads it.
    return static_cast<BOOL>(Default());
}
void CWnd::OnSysCommand(UINT /*command*/, LPARAM /*lparam*/) {
    Default();
}
void CWnd::OnSize(UINT /*type*/, int /*cx*/, int /*cy*/) {
    Default();
}
void CWnd::OnWindowPosChanging(WINDOWPOS* /*position*/) {
    Default();
}
UINT CWnd::OnPowerBroadcast(UINT /*event*/, LPARAM /*data*/) {
    return static_cast<UINT>(Default());
}
BOOL CWnd::OnQueryEndSession() {
    return static_cast<BOOL>(Default());
}
void CWnd::OnEndSession(BOOL /*ending*/) {
    Default();
}
void CWnd::OnInitMenu(CMenu* /*menu*/) {
    Default();
}
