// The user's actions as the back ends report them: record changes and posted notifications.
#include <vector>

#include "window/backend.h"
#include "window/controls.h"
#include "window/menu.h"
#include "window/property_sheet.h"
#include "window/user.h"
#include "window_internal.h"

namespace {

// Turns what the user did into the state changes and messages a Windows program expects. Each
// entry point finds the control's record by its handle, updates it where the action changes state,
// and then tells the parent. WM_COMMAND is posted and so handled later from the queue, while
// WM_NOTIFY is sent and handled before the call returns. A sent message can run code that destroys
// windows, so several functions look the record up again or recheck the handle afterwards.
void NotifyParent(const KrlWindowRecord& control, UINT code) {
    if (control.parent != nullptr) {
        PostMessageW(control.parent, WM_COMMAND, MAKEWPARAM(control.id, code),
                     reinterpret_cast<LPARAM>(control.hwnd));
    }
}

// WM_NOTIFY carries a pointer, so it is sent, with the record on this stack.
void SendNotify(const KrlWindowRecord& control, UINT code, int item, int column = 0) {
    if (control.parent == nullptr) {
        return;
    }
    // List views get the larger NMLISTVIEW. It begins with an NMHDR, so the parent can read the
    // sender and code the same way for both kinds and then cast by the code.
    if (control.kind == KrlWindowKind::ListView) {
        NMLISTVIEW change{{control.hwnd, static_cast<UINT_PTR>(control.id), code},
                          item,
                          column,
                          LVIS_SELECTED,
                          0,
                          0x8 /* LVIF_STATE */,
                          {},
                          0};
        SendMessageW(control.parent, WM_NOTIFY, static_cast<WPARAM>(control.id),
                     reinterpret_cast<LPARAM>(&change));
        return;
    }
    NMHDR header{control.hwnd, static_cast<UINT_PTR>(control.id), code};
    SendMessageW(control.parent, WM_NOTIFY, static_cast<WPARAM>(control.id),
                 reinterpret_cast<LPARAM>(&header));
}

}  // namespace

void KrlUserClicks(HWND control) {
    KrlWindowRecord* record = KrlFindWindowRecord(control);
    // Clicks on a control that is gone or disabled change nothing and send nothing.
    if (record == nullptr || !record->enabled) {
        return;
    }
    if (record->kind == KrlWindowKind::CheckBox) {
        // A state other than checked, the indeterminate one included, becomes checked.
        record->check = record->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        krlwin::Changed(control, KrlWindowChange::Selection);
    } else if (record->kind == KrlWindowKind::RadioButton) {
        if (KrlWindowRecord* parent = KrlFindWindowRecord(record->parent)) {
            // Only the radio buttons of the clicked one's group (from a WS_GROUP control to the
            // next) lose their check.
            std::vector<HWND> group;
            // Walks the siblings in order and collects the current group. With A (WS_GROUP), B, C
            // (WS_GROUP), D and a click on D, C empties the list and the result is C and D. With a
            // click on B, the walk stops at C and the result is A and B.
            bool clicked_group = false;
            for (HWND sibling : parent->children) {
                KrlWindowRecord* other = KrlFindWindowRecord(sibling);
                if (other == nullptr) {
                    continue;
                }
                if ((other->style & WS_GROUP) != 0) {
                    if (clicked_group) {
                        break;
                    }
                    group.clear();
                }
                group.push_back(sibling);
                clicked_group = clicked_group || sibling == control;
            }
            // The clicked button is in the group too. If it was checked, it is cleared here and
            // set again below, so the end state is the same.
            for (HWND sibling : group) {
                KrlWindowRecord* other = KrlFindWindowRecord(sibling);
                if (other != nullptr && other->kind == KrlWindowKind::RadioButton &&
                    other->check != 0) {
                    other->check = BST_UNCHECKED;
                    krlwin::Changed(sibling, KrlWindowChange::Selection);
                }
            }
        }
        // Set even when the parent has no record; then there is just no group to clear.
        record->check = BST_CHECKED;
        krlwin::Changed(control, KrlWindowChange::Selection);
    }
    // Posted after the record is updated, so a handler that asks for the check state reads the new
    // one. Plain buttons come straight here.
    NotifyParent(*record, BN_CLICKED);
}

void KrlUserSelects(HWND control, int index) {
    KrlWindowRecord* record = KrlFindWindowRecord(control);
    if (record == nullptr || !record->enabled) {
        return;
    }
    switch (record->kind) {
    case KrlWindowKind::Tab:
        // A tab changes its selection without a call to Changed; the parent learns of it from
        // TCN_SELCHANGE.
        record->selection = index;
        SendNotify(*record, TCN_SELCHANGE, index);
        return;
    case KrlWindowKind::ListView:
        // A list view keeps its selection in the lines' state bits rather than in the selection
        // field. At most one line ends up selected, and an index outside the list, such as -1,
        // clears them all. Other state bits are kept.
        for (size_t i = 0; i < record->lines.size(); ++i) {
            UINT& state = record->lines[i].state;
            state = static_cast<int>(i) == index ? (state | LVIS_SELECTED | LVIS_FOCUSED)
                                                 : (state & ~(LVIS_SELECTED | LVIS_FOCUSED));
        }
        krlwin::Changed(control, KrlWindowChange::Selection);
        // The change is reported before the click, so a click handler already finds the new
        // selection.
        SendNotify(*record, LVN_ITEMCHANGED, index);
        SendNotify(*record, NM_CLICK, index);
        return;
    default:
        record->selection = index;
        krlwin::Changed(control, KrlWindowChange::Selection);
        // Combo boxes always report a selection, while the other kinds handled here do so only
        // with the LBS_NOTIFY style.
        if (record->kind == KrlWindowKind::ComboBox) {
            NotifyParent(*record, CBN_SELCHANGE);
        } else if ((record->style & LBS_NOTIFY) != 0) {
            NotifyParent(*record, LBN_SELCHANGE);
        }
        return;
    }
}

void KrlUserDoubleClicks(HWND control, int index) {
    KrlUserSelects(control, index);
    // Looked up only now, because a notification sent by the selection above may have destroyed
    // the control.
    KrlWindowRecord* record = KrlFindWindowRecord(control);
    if (record == nullptr) {
        return;
    }
    if (record->kind == KrlWindowKind::ListView) {
        SendNotify(*record, NM_DBLCLK, index);
    } else if ((record->style & LBS_NOTIFY) != 0) {
        NotifyParent(*record, LBN_DBLCLK);
    }
}

void KrlUserClicksColumn(HWND list_view, int column) {
    KrlWindowRecord* record = KrlFindWindowRecord(list_view);
    if (record == nullptr || !record->enabled || record->kind != KrlWindowKind::ListView) {
        return;
    }
    // The item is -1 because the click hit a header and not a line; the column goes into the
    // subitem field.
    SendNotify(*record, LVN_COLUMNCLICK, -1, column);
}

void KrlUserTypes(HWND edit, const std::u16string& text) {
    KrlWindowRecord* record = KrlFindWindowRecord(edit);
    if (record == nullptr || !record->enabled) {
        return;
    }
    // The text replaces the whole content, and the limit counts UTF-16 units: with a limit of 5,
    // "abcdefg" becomes "abcde". A limit of zero means none.
    std::u16string limited = text;
    if (record->text_limit > 0 && limited.size() > static_cast<size_t>(record->text_limit)) {
        limited.resize(static_cast<size_t>(record->text_limit));
    }
    SetWindowTextW(edit, limited.c_str());
    NotifyParent(*record, EN_CHANGE);
}

void KrlUserPressesKey(HWND window, WPARAM key, LPARAM modifiers) {
    // Keys go to the window with the focus; the given window is used only when there is none.
    HWND target = GetFocus() != nullptr ? GetFocus() : window;
    PostMessageW(target, WM_KEYDOWN, key, modifiers);
}

void KrlUserCloses(HWND window) {
    // Posted as the system command, so the window's own procedure decides whether it really
    // closes.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void KrlUserOpensMenu(HWND window, bool system) {
    // FALSE asks for the window's system menu and does not reset it to the default one.
    HMENU menu = system ? GetSystemMenu(window, FALSE) : GetMenu(window);
    if (menu != nullptr) {
        // Sent rather than posted, so the program has updated its items by the time this returns.
        SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
}

void KrlSystemPowerEvent(WPARAM event) {
    for (HWND window : KrlTopLevelWindows()) {
        SendMessageW(window, WM_POWERBROADCAST, event, 0);
    }
}

// Asks first and tells afterwards. The first window that answers FALSE ends the questions, but
// then all top-level windows that still exist get WM_ENDSESSION with the outcome, including those
// that were not asked.
bool KrlSessionEnds() {
    bool allowed = true;
    for (HWND window : KrlTopLevelWindows()) {
        // A handler of an earlier window may have destroyed this one, so the handle is checked
        // before each message.
        if (IsWindow(window) && SendMessageW(window, WM_QUERYENDSESSION, 0, 0) == FALSE) {
            allowed = false;
            break;
        }
    }
    for (HWND window : KrlTopLevelWindows()) {
        if (IsWindow(window)) {
            SendMessageW(window, WM_ENDSESSION, allowed ? TRUE : FALSE, 0);
        }
    }
    return allowed;
}

void KrlPaintOwnerDrawList(HWND list, IKrlDrawSurface& surface, int first, int width, int height) {
    KrlWindowRecord* record = KrlFindWindowRecord(list);
    if (record == nullptr || record->parent == nullptr) {
        return;
    }
    int y = 0;
    // A negative first line counts as 0. The loop ends at the first line that would start at or
    // below the bottom edge, so the last one drawn may be cut off.
    for (int index = std::max(first, 0);
         index < static_cast<int>(record->lines.size()) && y < height; ++index) {
        // The owner's drawing code may destroy the list, so the record is fetched anew for each
        // line.
        record = KrlFindWindowRecord(list);
        if (record == nullptr) {
            return;
        }
        const KrlListLine& line = record->lines[static_cast<size_t>(index)];
        // Lines without a height take 16 pixels: heights of 20 and 0 fill the rows 0 to 20 and 20
        // to 36.
        int line_height = line.height > 0 ? line.height : 16;
        DRAWITEMSTRUCT draw{ODT_LISTBOX,
                            static_cast<UINT>(record->id),
                            static_cast<UINT>(index),
                            1 /* ODA_DRAWENTIRE */,
                            index == record->selection ? 1u : 0u,
                            list,
                            &surface,
                            RECT{0, y, width, y + line_height},
                            line.data};
        SendMessageW(record->parent, WM_DRAWITEM, static_cast<WPARAM>(record->id),
                     reinterpret_cast<LPARAM>(&draw));
        y += line_height;
    }
}
