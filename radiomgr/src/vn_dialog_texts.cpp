#include "vn_dialog_texts.h"

#include "window/user.h"
#include "window/win_app.h"

CString VnLoadString(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

void SetDialogItemText(CWnd* window, int control, UINT string) {
    CString text;
    if (window == nullptr || !text.LoadString(string) || text.IsEmpty()) {
        return;
    }
    CWnd* target = control == kVnCaption ? window : window->GetDlgItem(control);
    if (target != nullptr) {
        target->SetWindowText(text);
    }
}

void SetDialogItemTexts(CWnd* window, const VnTextPair* table) {
    for (const VnTextPair* pair = table; pair->control != 0; ++pair) {
        SetDialogItemText(window, pair->control, pair->string);
    }
}

void DDX_Counter64(CDataExchange* exchange, int control, uint64_t value) {
    if (exchange->m_bSaveAndValidate) {
        return;
    }
    CString text;
    text.Format(u"%I64u", static_cast<unsigned long long>(value));
    ::SetWindowTextW(exchange->PrepareCtrl(control), text);
}

BOOL VnShowControlHelp(const HELPINFO* info, const DWORD* table) {
    if (info != nullptr && info->iContextType == HELPINFO_WINDOW) {
        auto* control = static_cast<HWND>(info->hItemHandle);
        CWinApp* app = AfxGetApp();
        ::WinHelpW(control, app != nullptr ? app->m_pszHelpFilePath : nullptr, HELP_WM_HELP,
                   reinterpret_cast<ULONG_PTR>(table));
    }
    return TRUE;
}
