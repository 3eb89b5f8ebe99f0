// The client software selection dialogs.
#include "vn_client_select_dlg.h"

#include <utility>

#include "client_select_ids.h"
#include "clientcore/clientcore.h"
#include "guicore/guicore.h"
#include "vn_dialog_support.h"

namespace {

// Each entry pairs a control with the string resource for its text. The zero pair ends the table,
// so new entries go before it.
constexpr VnTextTableEntry kChoiceTexts[] = {
    {kVnTextTableCaption, 2567},
    {IDC_CLIENT_GROUP, 2568},
    {IDC_CLIENT_ZERO_CONFIG, 2569},
    {IDC_CLIENT_THIS_UTILITY, 8100},
    {IDC_CLIENT_THIRD_PARTY, 2571},
    {IDC_CLIENT_DONT_SHOW, 2406},
    {IDOK, 1},
    {IDCANCEL, 2},
    {0, 0},
};

// Pairs of control ID and help context ID, closed by two zeros; a control added here needs both
// values or the later pairs shift.
constexpr DWORD kChoiceHelp[] = {
    IDC_CLIENT_GROUP,
    0x60901,
    IDC_CLIENT_ZERO_CONFIG,
    0x60902,
    IDC_CLIENT_THIS_UTILITY,
    0x60903,
    IDC_CLIENT_THIRD_PARTY,
    0x60904,
    0,
    0,
};

constexpr VnTextTableEntry kProgressTexts[] = {{IDC_CLIENT_PROGRESS_TEXT, 2577}, {0, 0}};

// The client library's version code of the operating system without a zero-configuration radio.
constexpr uint32_t kOsWithoutZeroConfig = 5;
// ticks_ starts at 1, so the recorded software is read on ticks 1 to 5, that is 5 to 25 seconds
// after the dialog opens. If none of them matches, the sixth tick reports the failure at about 30
// seconds.
constexpr int kLastCountedTick = 5;

}  // namespace

BEGIN_MESSAGE_MAP(VnClientSelectDlg, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnClientSelectDlg::VnClientSelectDlg(Clientcore* client, CWnd* parent)
    : CDialog(IDD_CLIENT_SELECT, parent), client_(client) {}

BOOL VnClientSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    VnSetDialogItemTexts(this, kChoiceTexts);
    if (client_ != nullptr && client_->GetOsVersion() == kOsWithoutZeroConfig) {
        GetDlgItem(IDC_CLIENT_ZERO_CONFIG)->EnableWindow(FALSE);
    }
    // The three comparisons exclude one another, so at most one radio is ticked; a selection of
    // kVnClientNone ticks none.
    CheckDlgButton(IDC_CLIENT_THIS_UTILITY, selection_ == kVnClientThisUtility);
    CheckDlgButton(IDC_CLIENT_ZERO_CONFIG, selection_ == kVnClientZeroConfig);
    CheckDlgButton(IDC_CLIENT_THIRD_PARTY, selection_ == kVnClientThirdParty);
    if (vendor_mode_ == 2) {
        // Only two radios remain visible: both move down by half their distance, centred in
        // the group.
        CWnd* utility = GetDlgItem(IDC_CLIENT_THIS_UTILITY);
        CWnd* zero_config = GetDlgItem(IDC_CLIENT_ZERO_CONFIG);
        RECT utility_rect{};
        RECT zero_config_rect{};
        utility->GetWindowRect(&utility_rect);
        zero_config->GetWindowRect(&zero_config_rect);
        const int shift = (zero_config_rect.top - utility_rect.top) / 2;
        for (auto [radio, rect] :
             {std::pair{utility, utility_rect}, {zero_config, zero_config_rect}}) {
            radio->MoveWindow(rect.left, rect.top + shift, rect.right - rect.left,
                              rect.bottom - rect.top);
        }
    }
    GetDlgItem(IDC_CLIENT_DONT_SHOW)->ShowWindow(show_check_box_ != 0 ? SW_SHOW : SW_HIDE);
    // The third-party radio is hidden in every mode but can still be ticked from selection_. OnOK
    // reads it even so, which lets a third-party selection survive when the user changes nothing.
    GetDlgItem(IDC_CLIENT_THIRD_PARTY)->ShowWindow(SW_HIDE);
    return TRUE;
}

void VnClientSelectDlg::OnOK() {
    const bool dont_show = IsDlgButtonChecked(IDC_CLIENT_DONT_SHOW) == BST_CHECKED;
    WgRegKey key;
    if (key.OpenKey(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
        // The stored value is the reverse of the box: ticked writes 0, unticked writes 1. If the
        // key cannot be opened the choice is dropped and the dialog still closes with OK.
        key.SetValue(u"ShowFastSwitchDialog", static_cast<DWORD>(dont_show ? 0 : 1));
        key.CloseKey();
    }
    // Copied from the radios while the controls still exist, so GetSelection() works after DoModal
    // returns. With neither of the other two ticked, the result is this utility.
    selection_ = IsDlgButtonChecked(IDC_CLIENT_ZERO_CONFIG) == BST_CHECKED   ? kVnClientZeroConfig
                 : IsDlgButtonChecked(IDC_CLIENT_THIRD_PARTY) == BST_CHECKED ? kVnClientThirdParty
                                                                             : kVnClientThisUtility;
    CDialog::OnOK();
}

BOOL VnClientSelectDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kChoiceHelp);
}

BEGIN_MESSAGE_MAP(VnClientSelectProgressDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

VnClientSelectProgressDlg::VnClientSelectProgressDlg(CWnd* parent)
    : CDialog(IDD_CLIENT_SELECT_PROGRESS, parent) {}

BOOL VnClientSelectProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    VnSetDialogItemTexts(this, kProgressTexts);
    // The bar must be attached to its control before the range and position are set, since those
    // calls go to its window.
    bar_.SubclassDlgItem(IDC_CLIENT_PROGRESS_BAR, this);
    bar_.SetRange(1, 25);
    bar_.SetPos(5);
    timer_ = SetTimer(kTimer, kPeriodMs, nullptr);
    return TRUE;
}

void VnClientSelectProgressDlg::OnTimer(UINT_PTR id) {
    if (id != kTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // A match is noticed on one tick and reported on the next: if the third read succeeds, the bar
    // stands at 15, reached_ becomes true, and the fourth tick skips this block and shows success.
    if (target_ != kVnClientNone && !reached_ && ticks_ <= kLastCountedTick) {
        bar_.SetPos(5 * ticks_);
        ++ticks_;
        reached_ = VnActiveClientSoftware() == target_;
        return;
    }
    // The timer is not stopped here. Later ticks come back to this branch and set the same text
    // again until OnDestroy kills the timer.
    bar_.SetPos(25);
    CString text;
    text.LoadString(reached_ ? IDS_CLIENT_SELECT_SUCCESS : IDS_CLIENT_SELECT_FAILURE);
    SetDlgItemText(IDC_CLIENT_PROGRESS_TEXT, text);
    GetDlgItem(IDOK)->ShowWindow(SW_SHOW);
}

void VnClientSelectProgressDlg::OnDestroy() {
    // timer_ is 0 when SetTimer failed, and then there is nothing to kill.
    if (timer_ != 0) {
        KillTimer(timer_);
        timer_ = 0;
    }
    CDialog::OnDestroy();
}
