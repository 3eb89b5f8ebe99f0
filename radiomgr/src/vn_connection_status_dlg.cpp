// VnConnectionStatusDlg and its owner.
#include "vn_connection_status_dlg.h"

#include "connection_status_ids.h"
#include "vn_client_software.h"
#include "vn_dialog_support.h"

namespace {

// The pair with control 0 ends the walk in SetDialogItemTexts, so new pairs go above it.
constexpr VnTextTableEntry kTexts[] = {
    {kVnTextTableCaption, 2320},
    {1013, 2321},
    {1014, 2322},
    {1016, 2323},
    {1017, 2324},
    {1018, 2325},
    {1019, 2326},
    {1020, 2327},
    {1036, 2228},
    {1048, 2229},
    {1024, 2329},
    {IDOK, 1},
    {0, 0},
};
// Only the end pair: no control of this window has a help context.
constexpr DWORD kHelp[] = {0, 0};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(VnConnectionStatusDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnConnectionStatusDlg::VnConnectionStatusDlg(VnConnectionStatusHost& host,
                                             std::function<void()> closed)
    : CDialog(IDD_CONNECTION_STATUS), host_(host), closed_(std::move(closed)) {}

BOOL VnConnectionStatusDlg::OnInitDialog() {
    VnSetDialogItemTexts(this, kTexts);
    CDialog::OnInitDialog();
    timer_ = SetTimer(kTimer, kPeriodMs, nullptr);
    // The base call has already run an exchange with the members still empty. Refreshing here
    // fills the fields at once instead of after the first 4 s tick.
    RefreshConnectionStatus();
    return TRUE;
}

// Data flows only towards the controls: RefreshConnectionStatus rebuilds the members and then
// calls UpdateData(FALSE).
void VnConnectionStatusDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Text(exchange, IDC_STATUS_ACTIVE_PROFILE, active_profile_);
    DDX_Text(exchange, IDC_STATUS_AUTO_SELECTION, auto_selection_);
    DDX_Text(exchange, IDC_STATUS_CONNECTION, monitor_.link_status);
    DDX_Text(exchange, IDC_STATUS_LINK_QUALITY, monitor_.signal_strength);
    DDX_Text(exchange, IDC_STATUS_SSID, monitor_.network_name);
    DDX_Text(exchange, IDC_STATUS_AP_NAME, monitor_.ap_name);
    DDX_Text(exchange, IDC_STATUS_AP_ADDRESS, monitor_.ap_address);
    DDX_Text(exchange, IDC_STATUS_RX_RATE, monitor_.rx_rate);
    DDX_Text(exchange, IDC_STATUS_TX_RATE, monitor_.tx_rate);
    DDX_Text(exchange, IDC_STATUS_ADAPTER_ADDRESS, adapter_address_);
}

void VnConnectionStatusDlg::RefreshConnectionStatus() {
    const bool zero_config = host_.ZeroConfigEnabled();
    int aps = 0;
    // Zero configuration short-circuits the query, and `aps` counts only when the call returns
    // true: true with 1 shows enabled, true with 0 disabled, false not available.
    auto_selection_ = zero_config || !host_.IsAPSActive(&aps)
                          ? LoadText(IDS_NOT_AVAILABLE)
                          : LoadText(aps != 0 ? IDS_ENABLED : IDS_DISABLED);

    if (zero_config || host_.ActiveClientSoftware() != kVnClientThisUtility ||
        !host_.GetActiveProfileName(active_profile_)) {
        active_profile_ = LoadText(IDS_NOT_AVAILABLE);
    }
    // A nonzero radio test overrides the step above: the profile field goes blank, even where it
    // would have read "not available".
    const bool no_radio = host_.RadioTest() != 0;
    if (no_radio) {
        active_profile_.Empty();
    }

    // Without a monitor, default-constructed texts replace the previous reading, so old values do
    // not linger.
    monitor_ = host_.HasMonitor() ? host_.ReadMonitor() : VnMonitorTexts{};

    adapter_address_.Empty();
    // Clearing again drops whatever a failed call left in the string, and hides the address while
    // the radio test is nonzero.
    if (!host_.GetIPAddress(adapter_address_) || no_radio) {
        adapter_address_.Empty();
    }
    UpdateData(FALSE);
    // A picture that did not load is tried again on each refresh; once one is set, the timer
    // leaves it alone.
    if (!picture_set_ && host_.HasMonitor()) {
        UpdateAdapterPicture();
    }
}

void VnConnectionStatusDlg::UpdateAdapterPicture() {
    // The old bitmap must go first, because LoadBitmap attaches a new handle to the same object.
    picture_.DeleteObject();
    picture_id_ = host_.HasAdapter() ? host_.AdapterBitmap() : 0;
    picture_set_ = picture_id_ != 0 && picture_.LoadBitmap(picture_id_);
    // Keeps PictureId() nonzero only while a bitmap is really loaded.
    if (!picture_set_) {
        picture_id_ = 0;
    }
}

void VnConnectionStatusDlg::OnTimer(UINT_PTR id) {
    if (id == kTimer) {
        RefreshConnectionStatus();
    }
    CDialog::OnTimer(id);
}

void VnConnectionStatusDlg::OnDestroy() {
    CDialog::OnDestroy();
    if (timer_ != 0) {
        KillTimer(timer_);
        timer_ = 0;
    }
}

// Every way of closing (OK, Cancel, Esc, the close box) destroys the window; the owner then deletes
// the object.
void VnConnectionStatusDlg::OnOK() {
    DestroyWindow();
}

void VnConnectionStatusDlg::OnCancel() {
    DestroyWindow();
}

void VnConnectionStatusDlg::PostNcDestroy() {
    if (closed_) {
        // The callback resets the owner's pointer and so destroys this dialog with its closed_
        // member. Moving it to a local keeps the running function alive until it returns.
        std::function<void()> closed = std::move(closed_);
        closed();  // may delete this object: nothing follows
    }
}

BOOL VnConnectionStatusDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}

void VnConnectionStatus::Show() {
    if (dialog_ == nullptr) {
        dialog_ = std::make_unique<VnConnectionStatusDlg>(host_, [this] { dialog_.reset(); });
        if (!dialog_->Create(IDD_CONNECTION_STATUS)) {
            dialog_.reset();
            return;
        }
        dialog_->ShowWindow(SW_SHOWNORMAL);
    }
    dialog_->SetForegroundWindow();
}

void VnConnectionStatus::Refresh() {
    if (dialog_ != nullptr && dialog_->m_hWnd != nullptr) {
        // Runs regardless of picture_set_, so the picture of a replaced adapter is dropped before
        // the texts are read.
        dialog_->UpdateAdapterPicture();
        dialog_->RefreshConnectionStatus();
    }
}

void VnConnectionStatus::Close() {
    if (dialog_ != nullptr && dialog_->m_hWnd != nullptr) {
        dialog_->DestroyWindow();  // its owner forgets it as the window goes
    }
    // Does nothing after DestroyWindow, whose callback has already cleared the pointer; it matters
    // for an object that has no window.
    dialog_.reset();
}
