// The text tables of the utility's dialogs: pairs of a control id (-2 for the caption) and the id
// of the string it shows, ended by {0, 0}, applied from the resource chain as a dialog opens, so
// the language library's texts replace those of the template.
#pragma once

#include "window/afxwin.h"

struct VnTextEntry {
    int control;  // -2: the dialog's caption
    UINT string;
};
inline constexpr int kVnCaption = -2;

// Sets each listed text whose string loads; a control the dialog lacks is passed over.
void VnApplyTextTable(CWnd& dialog, const VnTextEntry* table);
