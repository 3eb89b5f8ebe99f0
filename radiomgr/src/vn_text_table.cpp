/*
 * Walks a table of control and string ids and puts each string that loads on its control or the
 * caption, keeping the present text otherwise.
 */
#include "vn_text_table.h"

void VnApplyTextTable(CWnd& dialog, const VnTextEntry* table) {
    for (const VnTextEntry* entry = table; entry->control != 0 || entry->string != 0; ++entry) {
        CString text;
        if (!text.LoadString(entry->string)) {
            continue;
        }
        if (entry->control == kVnCaption) {
            dialog.SetWindowText(text);
        } else if (CWnd* control = dialog.GetDlgItem(entry->control)) {
            control->SetWindowText(text);
        }
    }
}
