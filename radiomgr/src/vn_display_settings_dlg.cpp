// VnDisplaySettingsDlg.
#include "vn_display_settings_dlg.h"

#include <algorithm>

#include "display_settings_ids.h"
#include "vn_dialog_support.h"

namespace {

constexpr VnTextTableEntry kTexts[] = {
    {kVnTextTableCaption, 2380},
    {IDC_UNITS_GROUP, 2381},
    {IDC_UNITS_PERCENT, 2382},
    {IDC_UNITS_DBM, 2407},
    {IDC_REFRESH_LABEL, 2384},
    {IDC_DATA_GROUP, 2385},
    {IDC_DATA_RELATIVE, 2386},
    {IDC_DATA_CUMULATIVE, 2387},
    {IDOK, 1},
    {IDCANCEL, 2},
    {0, 0},
};

// Pairs of control id and help context id. The label, edit and spin control of the refresh
// interval share one context, so help on any of them opens the same topic.
constexpr DWORD kHelp[] = {
    IDC_UNITS_GROUP,
    0x60500,
    IDC_UNITS_PERCENT,
    0x60501,
    IDC_UNITS_DBM,
    0x60502,
    IDC_DATA_GROUP,
    0x60503,
    IDC_DATA_RELATIVE,
    0x60504,
    IDC_DATA_CUMULATIVE,
    0x60505,
    IDC_REFRESH_LABEL,
    0x60506,
    IDC_REFRESH_SECONDS,
    0x60506,
    IDC_REFRESH_SPIN,
    0x60506,
    IDOK,
    0x60507,
    IDCANCEL,
    0x60508,
    0,
    0,
};

int ClampSeconds(int seconds) {
    return std::clamp(seconds, VnDisplaySettingsDlg::kMinSeconds,
                      VnDisplaySettingsDlg::kMaxSeconds);
}

}  // namespace

BEGIN_MESSAGE_MAP(VnDisplaySettingsDlg, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnDisplaySettingsDlg::VnDisplaySettingsDlg(CWnd* parent) : CDialog(IDD_DISPLAY_SETTINGS, parent) {}

BOOL VnDisplaySettingsDlg::OnInitDialog() {
    VnSetDialogItemTexts(this, kTexts);
    CDialog::OnInitDialog();
    units_ = state_.GetDbm() != 0 ? 1 : 0;
    data_ = state_.GetCumulative() != 0 ? 1 : 0;
    // Milliseconds become whole seconds with the fraction dropped, then are forced into 1 to 5:
    // 2500 gives 2, 400 gives 0 and then 1, 9000 gives 9 and then 5.
    seconds_ =
        static_cast<int>(std::min<uint32_t>(state_.GetRefreshInterval() / 1000, kMaxSeconds));
    seconds_ = ClampSeconds(seconds_);
    // One character is enough while kMaxSeconds is a single digit. The edit is attached by the
    // exchange in the base OnInitDialog, so this must follow it.
    seconds_edit_.LimitText(1);
    // The base call showed the members' defaults; this second exchange shows the values taken from
    // state_.
    UpdateData(FALSE);
    return TRUE;
}

void VnDisplaySettingsDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_REFRESH_SECONDS, seconds_edit_);
    // DDX_Radio is given the first button of the group and numbers the buttons from 0, so percent
    // must stay ahead of dBm to match units_. The same goes for relative and cumulative in data_.
    DDX_Radio(exchange, IDC_UNITS_PERCENT, units_);
    DDX_Text(exchange, IDC_REFRESH_SECONDS, seconds_);
    // Must directly follow the DDX_Text of the same field, since a failed check returns the focus
    // to the control last exchanged.
    DDV_MinMaxInt(exchange, seconds_, kMinSeconds, kMaxSeconds);
    DDX_Radio(exchange, IDC_DATA_RELATIVE, data_);
}

void VnDisplaySettingsDlg::OnOK() {
    // A failed exchange or range check leaves the dialog open and state_ untouched.
    if (!UpdateData(TRUE)) {
        return;
    }
    state_.SetRefreshInterval(static_cast<uint32_t>(ClampSeconds(seconds_)) * 1000);
    state_.SetDbm(units_);
    state_.SetCumulative(data_);
    EndDialog(IDOK);
}

BOOL VnDisplaySettingsDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
