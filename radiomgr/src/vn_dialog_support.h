// What the utility's dialogs share: their text tables (control texts replaced by strings of the
// resource chain at start-up) and their help tables (WinHelp about the control a help request
// names). User-interface thread only.
#pragma once

#include "window/afxwin.h"

// A text table entry: control -2 is the window itself (its caption); a table ends with control 0.
struct VnTextTableEntry {
    int control;
    UINT string;
};
inline constexpr int kVnTextTableCaption = -2;

// Each entry's string replaces the text of its control (or of the window for -2); a string that
// does not load, or a control that does not exist, changes nothing.
void VnSetDialogItemTexts(CWnd* window, const VnTextTableEntry* table);

// WM_HELP: a help request about a control window calls WinHelp with the control's window, the
// application's help file, HELP_WM_HELP and the help table (pairs of control id and context id,
// ended by a 0 pair). Always handled.
BOOL VnShowControlHelp(const HELPINFO* info, const DWORD* help_table);
