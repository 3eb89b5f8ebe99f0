/*
 * Puts string resources onto dialog controls, singly or from a table, and shows 64-bit counters in
 * decimal. The table routine hands each pair to the single-control routine, which skips what it
 * cannot apply, so one bad pair does not stop the rest.
 */
#include "vn_dialog_texts.h"

void SetDialogItemTexts(CWnd* window, const VnDialogItemText* table) {
    // A null table is accepted and does nothing.
    for (const VnDialogItemText* pair = table; pair != nullptr && pair->control != 0; ++pair) {
        SetDialogItemText(window, pair->control, pair->string);
    }
}

void SetDialogItemText(CWnd* window, int control, UINT string) {
    if (window == nullptr || window->m_hWnd == nullptr) {
        return;
    }
    CString text;
    if (!text.LoadString(string) || text.IsEmpty()) {
        return;
    }
    CWnd* target = control == VN_DIALOG_ITSELF ? window : window->GetDlgItem(control);
    if (target != nullptr) {
        target->SetWindowText(text);
    }
}

void DDX_Counter64(CDataExchange* exchange, int control, uint64_t value) {
    // Counters are display only, so a saving exchange neither parses nor validates the field.
    if (exchange == nullptr || exchange->m_bSaveAndValidate) {
        return;
    }
    CString text;
    text.Format(u"%I64u", static_cast<unsigned long long>(value));
    if (CWnd* field = exchange->m_pDlgWnd->GetDlgItem(control); field != nullptr) {
        field->SetWindowText(text);
    }
}
