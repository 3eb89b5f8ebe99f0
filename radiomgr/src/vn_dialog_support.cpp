// The dialogs' text and help tables.
#include "vn_dialog_support.h"

void VnSetDialogItemTexts(CWnd* window, const VnTextTableEntry* table) {
    for (const VnTextTableEntry* entry = table; entry->control != 0; ++entry) {
        CString text;
        if (!text.LoadString(entry->string) || text.IsEmpty()) {
            continue;
        }
        CWnd* target =
            entry->control == kVnTextTableCaption ? window : window->GetDlgItem(entry->control);
        if (target != nullptr) {
            target->SetWindowText(text);
        }
    }
}

BOOL VnShowControlHelp(const HELPINFO* info, const DWORD* help_table) {
    if (info != nullptr && info->iContextType == HELPINFO_WINDOW) {
        CWinApp* app = AfxGetApp();
        WinHelpW(static_cast<HWND>(info->hItemHandle),
                 app != nullptr ? app->m_pszHelpFilePath : nullptr, HELP_WM_HELP,
                 reinterpret_cast<ULONG_PTR>(help_table));
    }
    return TRUE;
}
