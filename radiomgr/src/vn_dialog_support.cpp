// The dialogs' help tables.
#include "vn_dialog_support.h"

BOOL VnShowControlHelp(const HELPINFO* info, const DWORD* help_table) {
    // Requests about menu items open no help but still return TRUE, so they count as handled.
    if (info != nullptr && info->iContextType == HELPINFO_WINDOW) {
        CWinApp* app = AfxGetApp();
        // HELP_WM_HELP expects the address of the id pairs as its data argument.
        WinHelpW(static_cast<HWND>(info->hItemHandle),
                 app != nullptr ? app->m_pszHelpFilePath : nullptr, HELP_WM_HELP,
                 reinterpret_cast<ULONG_PTR>(help_table));
    }
    return TRUE;
}
