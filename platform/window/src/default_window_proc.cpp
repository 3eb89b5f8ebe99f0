// The default handling of messages, as Windows' DefWindowProc and the dialog manager give it.
#include "window/cwnd.h"
#include "window/menu.h"
#include "window/user.h"
#include "window_internal.h"

namespace {

// Supplies the fallback behaviour for messages that a window did not handle itself. Requests to
// close turn into a cancel command for dialogs and into destruction for other windows, while help
// and key messages climb the parent chain. Owner-draw messages arrive at the parent and are handed
// back to the object of the control they concern. A window without a record gets 0 for everything.
bool IsDialogKind(KrlWindowKind kind) {
    return kind == KrlWindowKind::Dialog || kind == KrlWindowKind::Sheet;
}

// F1: WM_HELP about the focused control (or the window), sent to the focused window; its
// default handling passes it on to the parent.
LRESULT SendHelp(HWND window) {
    HWND about = GetFocus() != nullptr ? GetFocus() : window;
    // The structure lives on this stack frame, so it has to be sent and not posted; handlers may
    // use the pointer only during the call.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(about), about, 0, {}};
    GetCursorPos(&info.MousePos);
    return SendMessageW(about, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_CLOSE:
        if (IsDialogKind(record->kind)) {
            // The high word is 0, which is BN_CLICKED, so this looks like a click on Cancel and
            // the dialog can still decide what to do.
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        } else {
            DestroyWindow(window);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 is masked to 0xF060, which is
        // SC_CLOSE.
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageW(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            // Set before WM_SIZE is sent, so a handler that looks at the record already sees the
            // minimized state.
            record->minimized = true;
            SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
            ShowWindow(window, SW_HIDE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_QUERYENDSESSION:
    case WM_POWERBROADCAST:
        return TRUE;
    case WM_HELP:
        if (record->parent != nullptr) {
            return SendMessageW(record->parent, WM_HELP, wparam, lparam);
        }
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_F1) {
            return SendHelp(window);
        }
        if (record->parent != nullptr) {
            return SendMessageW(record->parent, message, wparam, lparam);
        }
        return 0;
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        if (KrlWindowRecord* control = KrlFindWindowRecord(draw->hwndItem);
            control && control->object) {
            control->object->DrawItem(draw);
            return TRUE;
        }
        return 0;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        // MEASUREITEMSTRUCT carries only a control id and no window handle, so the control is
        // looked up among this window's children.
        HWND control = GetDlgItem(window, static_cast<int>(measure->CtlID));
        if (KrlWindowRecord* item = KrlFindWindowRecord(control); item && item->object) {
            item->object->MeasureItem(measure);
            return TRUE;
        }
        return 0;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
        // A control's notification that its parent did not handle goes no further.
        return 0;
    default:
        return 0;
    }
}
