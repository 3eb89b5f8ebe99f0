// The dialog routines every page and dialog of the utility uses: text tables that put localised
// strings on controls, 64-bit counters into fields, and context help from a help table.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "window/afxwin.h"

// {control id, string id}; control id -2 is the window itself, 0 ends the table.
struct VnTextPair {
    int control;
    UINT string;
};
inline constexpr int kVnCaption = -2;

// String `string` of the resource chain on the window (kVnCaption) or its control; nothing
// changes when the string or the control is missing.
void SetDialogItemText(CWnd* window, int control, UINT string);
void SetDialogItemTexts(CWnd* window, const VnTextPair* table);

// Loads the control with the counter in decimal; a save-and-validate exchange leaves it alone.
void DDX_Counter64(CDataExchange* exchange, int control, uint64_t value);

// WM_HELP about a control: WinHelp on that control with the application's help file and the
// {control id, context id} table ended by a 0 pair. Other requests are ignored. Always TRUE.
BOOL VnShowControlHelp(const HELPINFO* info, const DWORD* table);

// String `id` of the resource chain; empty when missing.
CString VnLoadString(UINT id);
