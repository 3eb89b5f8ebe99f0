// CDialog: dialogs from templates, modal and modeless, and the message dispatch that ties the
// layer's keyboard rules to the objects.
#include "window/dialog.h"
#include "win32/text.h"
#include "window/user.h"
#include "window/win_app.h"
#include "window/window_directory.h"
#include "window_internal.h"

namespace {

// Builds dialogs from resource templates and routes their keyboard input. A template is looked up,
// converted from dialog units to pixels and turned into one window record for the dialog plus one
// per control, after which WM_INITDIALOG runs. DoModal then shows the window and runs a loop until
// EndDialog supplies a result, while Create returns at once. Enter and Escape become IDOK and
// IDCANCEL commands, which OnCmdMsg turns into OnOK and OnCancel.
struct KindName {
    const char16_t* name;
    KrlWindowKind kind;
    DWORD style;
};

// Template control names are matched here without regard to case. The style is added to the
// template's own style, which is how button and defbutton share one kind.
const KindName kKinds[] = {
    {u"button", KrlWindowKind::Button, BS_PUSHBUTTON},
    {u"defbutton", KrlWindowKind::Button, BS_DEFPUSHBUTTON},
    {u"checkbox", KrlWindowKind::CheckBox, BS_AUTOCHECKBOX},
    {u"radio", KrlWindowKind::RadioButton, BS_AUTORADIOBUTTON},
    {u"group", KrlWindowKind::GroupBox, BS_GROUPBOX},
    {u"static", KrlWindowKind::Static, 0},
    {u"edit", KrlWindowKind::Edit, 0},
    {u"listbox", KrlWindowKind::ListBox, 0},
    {u"combobox", KrlWindowKind::ComboBox, 0},
    {u"listview", KrlWindowKind::ListView, 0},
    {u"progress", KrlWindowKind::Progress, 0},
    {u"slider", KrlWindowKind::Slider, 0},
    {u"tab", KrlWindowKind::Tab, 0},
};

}  // namespace

namespace krlwin {

RECT DialogUnitsToPixels(short x, short y, short cx, short cy) {
    auto px = [](int units) {
        return units * 6 / 4;
    };
    auto py = [](int units) {
        return units * 13 / 8;
    };
    // Position and size are converted separately, so controls of equal size stay equal wherever
    // they stand. For x 7, y 7, cx 50, cy 14 the result is left 10, top 11, right 10 + 75 = 85,
    // bottom 11 + 22 = 33.
    return RECT{px(x), py(y), px(x) + px(cx), py(y) + py(cy)};
}

const KrlResourceDialog* FindDialogInChain(UINT id) {
    const KrlResourceDialog* found =
        KrlFindDialogResource(AfxGetResourceHandle(), static_cast<int>(id));
    // The current resource module wins; the null module is the fallback when it lacks the id.
    return found != nullptr ? found : KrlFindDialogResource(nullptr, static_cast<int>(id));
}

void TranslateAndDispatch(MSG& message) {
    // Each object from the target window up to its top-level window may claim the message first,
    // the innermost one before its parents.
    for (HWND window = message.hwnd; window != nullptr; window = ::GetParent(window)) {
        KrlWindowRecord* record = KrlFindWindowRecord(window);
        if (record == nullptr) {
            break;
        }
        if (record->object != nullptr && record->object->PreTranslateMessage(&message)) {
            return;
        }
        if (record->parent == nullptr) {
            // Only the top of the chain gets the dialog keys, so a dialog nested in a sheet leaves
            // Enter and Escape to the sheet.
            if ((record->kind == KrlWindowKind::Dialog || record->kind == KrlWindowKind::Sheet) &&
                IsDialogMessageW(window, &message)) {
                return;
            }
            break;
        }
    }
    DispatchMessageW(&message);
}

}  // namespace krlwin

BOOL TranslateMessage(const MSG* /*message*/) {
    return FALSE;
}

BOOL IsDialogMessageW(HWND dialog, MSG* message) {
    // The modifier state travels in lParam here, so Ctrl+Enter or Shift+Escape is left for normal
    // dispatch.
    if (message->message != WM_KEYDOWN ||
        (message->lParam & (KRL_KEY_CONTROL | KRL_KEY_SHIFT)) != 0) {
        return FALSE;
    }
    if (message->wParam == VK_RETURN) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
    }
    if (message->wParam == VK_ESCAPE) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return FALSE;
}

CDialog::CDialog(UINT template_id, CWnd* parent) : template_id_(template_id), parent_(parent) {}

bool CDialog::CreateDialogWindow(HWND owner, HWND parent) {
    const KrlResourceDialog* resource = krlwin::FindDialogInChain(template_id_);
    if (resource == nullptr) {
        return false;
    }
    krlwin::WindowSpec spec;
    spec.kind = KrlWindowKind::Dialog;
    spec.parent = parent;
    // A window gets either a parent or an owner: the owner counts only when the dialog is not a
    // child.
    spec.owner = parent == nullptr ? owner : nullptr;
    spec.style = resource->style | (parent != nullptr ? WS_CHILD : 0);
    spec.text = resource->caption;
    spec.rect = krlwin::DialogUnitsToPixels(resource->x, resource->y, resource->cx, resource->cy);
    HWND dialog = krlwin::CreateWindowRecord(spec, this);
    for (size_t i = 0; i < resource->control_count; ++i) {
        const KrlResourceControl& control = resource->controls[i];
        krlwin::WindowSpec child;
        child.parent = dialog;
        child.id = control.id;
        child.text = control.text;
        child.style = control.style | WS_CHILD;
        child.rect = krlwin::DialogUnitsToPixels(control.x, control.y, control.cx, control.cy);
        for (const KindName& kind : kKinds) {
            if (wcsicmp16(kind.name, control.kind) == 0) {
                child.kind = kind.kind;
                child.style |= kind.style;
            }
        }
        // Controls start without a C++ object; only the dialog's record is tied to one, namely
        // this.
        HWND made = krlwin::CreateWindowRecord(child, nullptr);
        if ((control.style & WS_VISIBLE) != 0) {
            KrlFindWindowRecord(made)->visible = true;
        }
    }
    if (parent == nullptr) {
        KrlStartWindowDirectory();
    }
    // The controls exist by now, so the announcement and the WM_INITDIALOG handler both meet a
    // complete dialog.
    krlwin::Announce(dialog);
    SendMessage(WM_INITDIALOG, 0, 0);
    // The WM_INITDIALOG handler may have destroyed the window, which counts as a failed creation.
    return IsWindow(dialog) != FALSE;
}

INT_PTR CDialog::DoModal() {
    HWND owner = parent_ != nullptr ? krlwin::TopLevelOf(parent_->m_hWnd) : nullptr;
    // Only an owner that was enabled is disabled and later enabled again. One that an outer modal
    // dialog had already disabled stays that way.
    bool disabled_owner = owner != nullptr && ::IsWindowEnabled(owner);
    if (disabled_owner) {
        ::EnableWindow(owner, FALSE);
    }
    // Reset before creation, because OnInitDialog may already call EndDialog. In that case the
    // dialog is neither shown nor given a loop, and the stored result is returned.
    modal_ended_ = false;
    modal_result_ = IDCANCEL;
    if (!CreateDialogWindow(owner, nullptr)) {
        if (disabled_owner) {
            ::EnableWindow(owner, TRUE);
        }
        return -1;
    }
    if (!modal_ended_) {
        ShowWindow(SW_SHOW);
    }
    int result = modal_ended_ ? modal_result_ : RunModalLoop();
    // The owner is enabled and activated while the dialog still exists, so activation does not
    // pass to some other window when the dialog is destroyed.
    if (disabled_owner) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
    template_id_ = template_id;
    parent_ = parent;
    HWND owner = parent != nullptr ? krlwin::TopLevelOf(parent->m_hWnd) : nullptr;
    if (!CreateDialogWindow(owner, nullptr)) {
        return FALSE;
    }
    const KrlResourceDialog* resource = krlwin::FindDialogInChain(template_id_);
    if (resource != nullptr && (resource->style & WS_VISIBLE) != 0) {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void CDialog::EndDialog(int result) {
    modal_result_ = result;
    // With no loop running, the flag tells DoModal to skip it. The window is only hidden here;
    // DoModal destroys it.
    if (modal_running_) {
        EndModalLoop(result);
    } else {
        modal_ended_ = true;
    }
    ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When UpdateData fails, the dialog stays open.
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCmdMsg(UINT id, int code) {
    if (code != BN_CLICKED) {
        return FALSE;
    }
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        return OnInitDialog();
    }
    return CWnd::WindowProc(message, wparam, lparam);
}
