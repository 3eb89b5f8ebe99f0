// The dialog routines every dialog and page of the utility uses: localised texts onto controls
// from a table, and 64-bit counters into fields.
#pragma once

#include <cstdint>

#include "window/afxwin.h"

// The control id that stands for the window itself (its caption).
constexpr int VN_DIALOG_ITSELF = -2;

// A pair of a text table: the control and the string it shows. A table ends with a pair whose
// control is 0.
struct VnDialogItemText {
    int control;
    UINT string;
};

// Applies the table in order, up to its end pair.
void SetDialogItemTexts(CWnd* window, const VnDialogItemText* table);
// The string onto the control (VN_DIALOG_ITSELF: the window's caption); nothing changes when the
// string is missing or empty or the control does not exist.
void SetDialogItemText(CWnd* window, int control, UINT string);
// Loads a counter into a control in decimal; a saving exchange leaves the control alone.
void DDX_Counter64(CDataExchange* exchange, int control, uint64_t value);
