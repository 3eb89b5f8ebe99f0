// What the pages' dialogs add to the shared dialog routines: one label's text from the resource
// chain, and a string of it.
#pragma once

#include <cstdint>

#include "vn_dialog_texts.h"
#include "window/afxwin.h"

// String `string` of the resource chain on the window's control `control` (-2: the window); a
// string that does not load or a control that is missing changes nothing.
void VnSetDialogItemText(CWnd* window, int control, UINT string);

// String `id` of the resource chain; empty when missing.
CString VnLoadString(UINT id);
