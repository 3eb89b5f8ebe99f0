/*
 * Fills a check list from the tray menu model when the dialog opens and writes the ticks back when
 * it closes with OK. The model outlives the dialog and is held by reference. Nothing is written
 * while the user ticks, so leaving by Cancel needs no undo.
 */
#include "vn_tray_prefs_dlg.h"

#include "tray_ids.h"
#include "vn_dialog_support.h"
#include "vn_tray_menu_list.h"

namespace {

constexpr VnTextTableEntry kTexts[] = {
    {kVnTextTableCaption, IDS_TRAY_PREFS_CAPTION},
    {IDC_TRAY_STARTUP_GROUP, IDS_TRAY_STARTUP_GROUP},
    {IDC_TRAY_AUTOSTART, IDS_TRAY_AUTOSTART},
    {IDC_TRAY_MENU_GROUP, IDS_TRAY_MENU_GROUP},
    {IDC_TRAY_MENU_TEXT, IDS_TRAY_MENU_TEXT},
    {IDOK, IDS_TRAY_PREFS_OK},
    {IDCANCEL, IDS_TRAY_PREFS_CANCEL},
    {0, 0},
};

}  // namespace

BEGIN_MESSAGE_MAP(VnTrayPrefsDlg, CDialog)
ON_LBN_DBLCLK(IDC_TRAY_MENU_LIST, &VnTrayPrefsDlg::OnLineDoubleClicked)
END_MESSAGE_MAP()

VnTrayPrefsDlg::VnTrayPrefsDlg(VnTrayMenuList& list, CWnd* parent)
    : CDialog(IDD_TRAY_PREFERENCES, parent), list_(list) {}

void VnTrayPrefsDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_TRAY_MENU_LIST, lines_);
}

BOOL VnTrayPrefsDlg::OnInitDialog() {
    VnSetDialogItemTexts(this, kTexts);
    // The base call runs DoDataExchange, which attaches lines_ to its control; the list can be
    // filled only after it.
    CDialog::OnInitDialog();
    list_.LoadOfferedFlags();
    CString caption;
    if (caption.LoadString(IDS_TRAY_PREFS_TITLE)) {
        SetWindowText(caption);
    }
    lines_.ResetLines();
    for (int i = 0; i < list_.GetCount(); ++i) {
        if (list_.IsOffered(i)) {
            lines_.AddCheckedLine(list_.GetLabel(i), list_.IsVisible(i));
        }
    }
    CheckDlgButton(IDC_TRAY_AUTOSTART, list_.IsAutostart() ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void VnTrayPrefsDlg::OnLineDoubleClicked() {
    lines_.ToggleCheck(lines_.GetCurSel());
}

void VnTrayPrefsDlg::OnOK() {
    for (int line = 0; line < lines_.GetCount(); ++line) {
        CString label;
        lines_.GetText(line, label);
        list_.SetVisibleByLabel(label, lines_.GetCheck(line));
    }
    list_.SetAutostart(IsDlgButtonChecked(IDC_TRAY_AUTOSTART) == BST_CHECKED ? 1 : 0);
    EndDialog(IDOK);
}
