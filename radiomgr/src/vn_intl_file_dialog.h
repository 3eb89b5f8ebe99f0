// CIntlFileDialog: the open and save dialog of the utility. When localised label or button texts
// do not fit, it widens the labels and narrows the edit fields beside them.
#pragma once

#include "window/afxwin.h"

class CIntlFileDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;

    // Lays out the common dialog's file-name and file-type labels, their edit field and list,
    // and the OK and Cancel buttons by their texts; nothing when one of them is missing.
    static void FitControls(CWnd* common_dialog);

    BOOL OnInitDialog() override;
};
