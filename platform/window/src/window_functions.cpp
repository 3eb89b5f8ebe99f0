// Window state: visibility, enabling, text, focus, position, placement, enumeration.
#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "window/user.h"
#include "window/window_directory.h"
#include "window_internal.h"

namespace {

// Implements the window calls on top of the record looked up for a handle. A setter changes the
// record and then reports the change to the back end through krlwin::Changed; showing, enabling
// and positioning also send the window messages. A message handler may destroy the window, so a
// record pointer has to be looked up again after a send. Focus and activation are not part of the
// records: they are the two handles here, checked for staleness when read.
HWND focus_window = nullptr;   // user-interface thread only
HWND active_window = nullptr;  // user-interface thread only

// For calls that report an unknown handle through the last error. Plain queries such as IsWindow
// and GetParent use KrlFindWindowRecord directly and leave the last error alone.
KrlWindowRecord* Find(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return record;
}

// The lock covers only the flag and is released before the back end is told. No message is sent
// from here; ShowWindow adds WM_SHOWWINDOW itself.
void SetVisible(KrlWindowRecord* record, bool visible) {
    {
        std::lock_guard lock(KrlWindowRecordLock());
        record->visible = visible;
    }
    krlwin::Changed(record->hwnd, KrlWindowChange::Visible);
}

}  // namespace

BOOL IsWindow(HWND window) {
    return KrlFindWindowRecord(window) != nullptr ? TRUE : FALSE;
}

// Only the handle itself is cleared from focus and activation. A focused child destroyed along
// with it is caught later by the IsWindow test in GetFocus.
BOOL DestroyWindow(HWND window) {
    if (focus_window == window) {
        focus_window = nullptr;
    }
    if (active_window == window) {
        active_window = nullptr;
    }
    return krlwin::DestroyWindowTree(window) ? TRUE : FALSE;
}

// Showing asks the window first (WM_WINDOWPOSCHANGING with SWP_SHOWWINDOW); a window that
// clears the flag stays hidden.
BOOL ShowWindow(HWND window, int command) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    // The result is the earlier visibility, not success, so it is read before any handler can
    // change it.
    bool was_visible = record->visible;
    bool show = command != SW_HIDE;
    if (command == SW_RESTORE && record->minimized) {
        record->minimized = false;
        SendMessageW(window, WM_SIZE, SIZE_RESTORED, 0);
    }
    WINDOWPOS position{window,
                       nullptr,
                       record->rect.left,
                       record->rect.top,
                       record->rect.right - record->rect.left,
                       record->rect.bottom - record->rect.top,
                       SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW)};
    // A window already in the wanted state gets neither the question nor WM_SHOWWINDOW.
    if (show != was_visible) {
        SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
        // The handler may have destroyed the window, which would leave the old pointer dangling.
        record = KrlFindWindowRecord(window);
        if (record == nullptr) {
            return FALSE;
        }
        // Only showing can be vetoed; a hide goes ahead whatever the handler does to the flags.
        if (show && (position.flags & SWP_SHOWWINDOW) == 0) {
            return was_visible ? TRUE : FALSE;
        }
        SetVisible(record, show);
        SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        // A wParam of 1 asks for the whole frame to be painted. Child windows do not get this
        // message.
        if (show && record->parent == nullptr) {
            SendMessageW(window, WM_NCPAINT, 1, 0);
        }
    }
    return was_visible ? TRUE : FALSE;
}

// A window counts as visible only if it and each ancestor have the flag set, so a shown button in
// a hidden dialog gives FALSE. The final return is reached for an unknown handle or a parent
// without a record.
BOOL IsWindowVisible(HWND window) {
    for (KrlWindowRecord* record = KrlFindWindowRecord(window); record != nullptr;
         record = KrlFindWindowRecord(record->parent)) {
        if (!record->visible) {
            return FALSE;
        }
        if (record->parent == nullptr) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    bool was_disabled = !record->enabled;
    // Any nonzero value means enable, so passing 5 for an enabled window changes nothing and sends
    // nothing.
    if (record->enabled != (enable != FALSE)) {
        record->enabled = enable != FALSE;
        krlwin::Changed(window, KrlWindowChange::Enabled);
        SendMessageW(window, WM_ENABLE, enable, 0);
    }
    return was_disabled ? TRUE : FALSE;
}

// Reads the window's own flag only; a disabled parent does not affect the answer.
BOOL IsWindowEnabled(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    return record != nullptr && record->enabled ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    {
        // GetWindowTextW copies the text under the same lock, so it cannot see a half-replaced
        // string. Null text is stored as an empty title.
        std::lock_guard lock(KrlWindowRecordLock());
        record->text = text != nullptr ? text : u"";
    }
    krlwin::Changed(window, KrlWindowChange::Text);
    return TRUE;
}

// A handle without a local record is tried as a window of another process. The title is copied
// while the lock is held, so the trimming below needs no lock. On failure a nonempty buffer still
// receives a terminator.
int GetWindowTextW(HWND window, LPWSTR text, int size) {
    std::u16string title;
    if (KrlWindowRecord* record = KrlFindWindowRecord(window)) {
        std::lock_guard lock(KrlWindowRecordLock());
        title = record->text;
    } else if (!KrlRemoteWindowTitle(window, title)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        if (size > 0) {
            text[0] = 0;
        }
        return 0;
    }
    if (size <= 0) {
        return 0;
    }
    // One unit is kept for the terminator: a 10-unit title with size 5 copies 4 units and returns
    // 4.
    size_t count = std::min(title.size(), static_cast<size_t>(size - 1));
    std::copy_n(title.data(), count, text);
    text[count] = 0;
    return static_cast<int>(count);
}

// Counts UTF-16 units without the terminator, so a caller's buffer needs one more.
int GetWindowTextLengthW(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    return record != nullptr ? static_cast<int>(record->text.size()) : 0;
}

// A child's parent wins; a window without one answers with its owner, which may be null.
HWND GetParent(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return nullptr;
    }
    return record->parent != nullptr ? record->parent : record->owner;
}

HWND GetWindow(HWND window, UINT command) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    return record != nullptr && command == GW_OWNER ? record->owner : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    KrlWindowRecord* record = KrlFindWindowRecord(dialog);
    if (record == nullptr) {
        return nullptr;
    }
    // Searches direct children only, in creation order, so the first of several controls sharing
    // an id is returned.
    for (HWND child : record->children) {
        KrlWindowRecord* control = KrlFindWindowRecord(child);
        if (control != nullptr && control->id == id) {
            return child;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    return record != nullptr ? record->id : 0;
}

HWND GetFocus() {
    return IsWindow(focus_window) ? focus_window : nullptr;
}

HWND SetFocus(HWND window) {
    HWND previous = GetFocus();
    // Null clears the focus, while an unknown handle leaves it as it was; the previous focus is
    // returned in both cases.
    if (window == nullptr || IsWindow(window)) {
        focus_window = window;
    }
    return previous;
}

HWND GetActiveWindow() {
    return IsWindow(active_window) ? active_window : nullptr;
}

HWND SetActiveWindow(HWND window) {
    HWND previous = GetActiveWindow();
    active_window = window;
    return previous;
}

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND window) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    active_window = window;
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND /*after*/, int x, int y, int cx, int cy, UINT flags) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    // The handler may edit this structure, so everything below uses position and not the
    // arguments.
    WINDOWPOS position{window, nullptr, x, y, cx, cy, flags};
    SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    RECT rect = record->rect;
    // A move keeps the size: (10,20,110,70) moved to 30,40 becomes (30,40,130,90).
    if ((position.flags & SWP_NOMOVE) == 0) {
        rect = RECT{position.x, position.y, position.x + rect.right - rect.left,
                    position.y + rect.bottom - rect.top};
    }
    // Applied after the move, so the size is measured from the new corner; in that example a cx of
    // 200 puts the right edge at 230.
    if ((position.flags & SWP_NOSIZE) == 0) {
        rect.right = rect.left + position.cx;
        rect.bottom = rect.top + position.cy;
    }
    // RECT is four integers of equal size without padding, so comparing bytes compares values. An
    // unchanged rectangle is not announced.
    if (std::memcmp(&rect, &record->rect, sizeof rect) != 0) {
        record->rect = rect;
        record->placement.rcNormalPosition = rect;
        krlwin::Changed(window, KrlWindowChange::Rect);
    }
    // Visibility changes only when it differs from the flag, and here without WM_SHOWWINDOW.
    if ((position.flags & SWP_SHOWWINDOW) != 0 && !record->visible) {
        SetVisible(record, true);
    }
    if ((position.flags & SWP_HIDEWINDOW) != 0 && record->visible) {
        SetVisible(record, false);
    }
    return TRUE;
}

// Flags of 0 apply both position and size and leave visibility alone.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    return SetWindowPos(window, nullptr, x, y, width, height, 0);
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    *rect = record->rect;
    return TRUE;
}

// The window rectangle moved to the origin, with no border subtracted: (10,20,110,70) gives
// (0,0,100,50).
BOOL GetClientRect(HWND window, LPRECT rect) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    *rect =
        RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr || placement == nullptr) {
        return FALSE;
    }
    *placement = record->placement;
    // The show command is worked out from the current state and replaces the stored one; minimized
    // outranks visible.
    placement->showCmd = record->minimized ? 2 : (record->visible ? SW_SHOWNORMAL : SW_HIDE);
    return TRUE;
}

// Applies the normal position, then the show command.
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr || placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    record->placement = *placement;
    const RECT& r = placement->rcNormalPosition;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
    // ShowWindow looks the handle up again, so a window destroyed during the move is not touched.
    ShowWindow(window, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL IsIconic(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    return record != nullptr && record->minimized ? TRUE : FALSE;
}

// The back end is told that the window's items changed; no rectangle is passed on.
BOOL InvalidateRect(HWND window, const RECT* /*rect*/, BOOL /*erase*/) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    krlwin::Changed(window, KrlWindowChange::Items);
    return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return 0;
    }
    // Visibility lives in its own flag, so WS_VISIBLE is merged in on reading.
    return index == GWL_STYLE
               ? static_cast<LONG_PTR>(record->style | (record->visible ? WS_VISIBLE : 0))
               : static_cast<LONG_PTR>(record->ex_style);
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    KrlWindowRecord* record = Find(window);
    if (record == nullptr) {
        return 0;
    }
    LONG_PTR previous = GetWindowLongPtrW(window, index);
    if (index == GWL_STYLE) {
        // WS_VISIBLE is dropped so that writing a style back cannot show or hide the window or
        // contradict the visible flag.
        record->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
    } else {
        record->ex_style = static_cast<DWORD>(value);
    }
    return previous;
}

BOOL EnumWindows(WNDENUMPROC procedure, LPARAM parameter) {
    // The list is a copy, so the callback may create or destroy windows. A window destroyed by an
    // earlier callback is skipped by the IsWindow test.
    for (HWND window : KrlTopLevelWindows()) {
        if (IsWindow(window) && !procedure(window, parameter)) {
            return TRUE;
        }
    }
    // These handles have no record here, so IsWindow would reject them and is not asked.
    for (HWND window : KrlRemoteTopLevelWindows()) {
        if (!procedure(window, parameter)) {
            return TRUE;
        }
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    *point = KrlWindowBackend().CursorPos();
    return TRUE;
}

COLORREF GetSysColor(int index) {
    return KrlWindowBackend().SysColor(index);
}
