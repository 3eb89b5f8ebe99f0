/*
 * Composes the question in the constructor, shows it through the data exchange and turns the
 * clicked button into the dialog's result. Both answers first store the "don't ask" tick, then end
 * the dialog; only Yes touches the adapter.
 */
#include "vn_zero_config_prompt_dlg.h"

#include "guicore/guicore.h"
#include "vn_dialog_support.h"
#include "zero_config_ids.h"

namespace {

constexpr VnTextTableEntry kTexts[] = {
    {kVnTextTableCaption, IDS_ZERO_CONFIG_CAPTION},
    {IDC_ZERO_CONFIG_DONT_ASK, IDS_ZERO_CONFIG_DONT_ASK},
    {IDC_ZERO_CONFIG_YES, IDS_YES},
    {IDC_ZERO_CONFIG_NO, IDS_NO},
    {0, 0},
};

}  // namespace

BEGIN_MESSAGE_MAP(VnZeroConfigPromptDlg, CDialog)
ON_BN_CLICKED(IDC_ZERO_CONFIG_YES, &VnZeroConfigPromptDlg::OnYes)
ON_BN_CLICKED(IDC_ZERO_CONFIG_NO, &VnZeroConfigPromptDlg::OnNo)
END_MESSAGE_MAP()

VnZeroConfigPromptDlg::VnZeroConfigPromptDlg(WcAdapter* adapter, CWnd* parent)
    : CDialog(IDD_ZERO_CONFIG_PROMPT, parent), adapter_(adapter) {
    CString format;
    CString device;
    format.LoadString(IDS_ZERO_CONFIG_QUESTION);
    device.LoadString(IDS_DEVICE_NAME);
    question_.Format(format, static_cast<const WCHAR*>(device));
}

BOOL VnZeroConfigPromptDlg::OnInitDialog() {
    VnSetDialogItemTexts(this, kTexts);
    return CDialog::OnInitDialog();
}

void VnZeroConfigPromptDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    // The question is not in kTexts because it is composed at run time; the base OnInitDialog
    // brings it to the control through this exchange.
    DDX_Text(exchange, IDC_ZERO_CONFIG_QUESTION, question_);
}

void VnZeroConfigPromptDlg::RememberAnswerWhenTicked() {
    if (IsDlgButtonChecked(IDC_ZERO_CONFIG_DONT_ASK) != BST_CHECKED) {
        return;
    }
    WgRegKey key;
    // The choice is kept per user. If the key cannot be opened, the tick is dropped and the answer
    // still counts.
    if (key.OpenKey(HKEY_CURRENT_USER, g_szSWRegPath)) {
        key.SetValue(u"NoZeroConfigMsg", DWORD{1});
    }
}

void VnZeroConfigPromptDlg::OnYes() {
    // The check box is read while the dialog is still open, and the tick is stored whether or not
    // the switch below works.
    RememberAnswerWhenTicked();
    // Only a switch that worked is a Yes the caller may act on.
    const bool switched_off =
        adapter_ != nullptr && adapter_->SetZeroConfigEnabled(0) == WC_STATUS_SUCCESS;
    EndDialog(switched_off ? IDOK : IDCANCEL);
}

void VnZeroConfigPromptDlg::OnNo() {
    RememberAnswerWhenTicked();
    EndDialog(IDCANCEL);
}
