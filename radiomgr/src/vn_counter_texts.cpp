/*
 * Thin helpers that load a string by id and put one text on a control through the shared table
 * routine.
 */
#include "vn_counter_texts.h"

#include "vn_dialog_support.h"
#include "window/user.h"

CString VnLoadString(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

void VnSetDialogItemText(CWnd* window, int control, UINT string) {
    // The second pair ends the table. A `control` of 0 would itself read as the end and change
    // nothing.
    const VnTextTableEntry table[] = {{control, string}, {0, 0}};
    VnSetDialogItemTexts(window, table);
}
