// What the utility's dialogs share: their text tables (control texts replaced by strings of the
// resource chain at start-up) and their help tables (WinHelp about the control a help request
// names). User-interface thread only.
#pragma once

#include "vn_dialog_texts.h"
#include "window/afxwin.h"

// Text tables are the shared dialog routines' (vn_dialog_texts.h), under the names the dialogs
// use.
using VnTextTableEntry = VnDialogItemText;
inline constexpr int kVnTextTableCaption = VN_DIALOG_ITSELF;
inline void VnSetDialogItemTexts(CWnd* window, const VnTextTableEntry* table) {
    SetDialogItemTexts(window, table);
}

// WM_HELP: a help request about a control window calls WinHelp with the control's window, the
// application's help file, HELP_WM_HELP and the help table (pairs of control id and context id,
// ended by a 0 pair). Always handled.
BOOL VnShowControlHelp(const HELPINFO* info, const DWORD* help_table);
