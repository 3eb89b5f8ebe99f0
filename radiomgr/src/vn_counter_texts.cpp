#include "vn_counter_texts.h"

#include "vn_dialog_support.h"
#include "window/user.h"

CString VnLoadString(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

void VnSetDialogItemText(CWnd* window, int control, UINT string) {
    const VnTextTableEntry table[] = {{control, string}, {0, 0}};
    VnSetDialogItemTexts(window, table);
}

void DDX_Counter64(CDataExchange* exchange, int control, uint64_t value) {
    if (exchange->m_bSaveAndValidate) {
        return;
    }
    CString text;
    text.Format(u"%I64u", static_cast<unsigned long long>(value));
    ::SetWindowTextW(exchange->PrepareCtrl(control), text);
}
