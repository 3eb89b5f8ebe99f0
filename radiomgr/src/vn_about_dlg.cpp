/*
 * Fills the About dialog once, when it opens. OnInitDialog sets the fixed labels from a table,
 * gathers titles and versions into the members, and then UpdateData runs DoDataExchange to copy
 * them to the controls. The application object supplies the client library, the driver and the
 * resource library; where one is absent, the matching field stays blank and the dialog still
 * opens.
 */
#include "vn_about_dlg.h"

#include "about_ids.h"
#include "app_ids.h"
#include "vn_app.h"
#include "vn_dialog_texts.h"

namespace {

// Pairs of control and string id, with VN_DIALOG_ITSELF standing for the caption. Keep the zero
// pair last, as the table is passed on without a count.
constexpr VnDialogItemText kAboutTexts[] = {
    {VN_DIALOG_ITSELF, IDS_ABOUT_CAPTION},
    {IDC_ABOUT_UTILITY_LABEL, IDS_ABOUT_UTILITY},
    {IDC_ABOUT_API_LABEL, IDS_ABOUT_API},
    {IDC_ABOUT_AUTH_INTERFACE_LABEL, IDS_ABOUT_AUTH_INTERFACE},
    {IDC_ABOUT_AUTH_DRIVER_LABEL, IDS_ABOUT_AUTH_DRIVER},
    {IDC_DRIVER_VERSION_LABEL, IDS_ABOUT_DEVICE_DRIVER},
    {IDOK, IDS_OK},
    {IDC_ABOUT_HELP, IDS_HELP},
    {0, 0},
};

}  // namespace

BEGIN_MESSAGE_MAP(VnAboutDlg, CDialog)
ON_BN_CLICKED(IDC_ABOUT_HELP, &VnAboutDlg::OnHelpButton)
END_MESSAGE_MAP()

CString VnVersionText(const WcVersionInfo& version) {
    // An all-zero version gives no text, so an unreported component shows a blank, not 0.0.0.0.
    if (version == WcVersionInfo{}) {
        return {};
    }
    CString text;
    text.Format(u"%d.%d.%d.%d", version.major, version.minor, version.build, version.revision);
    return text;
}

VnAboutDlg::VnAboutDlg(CWnd* parent) : CDialog(IDD_ABOUT, parent) {}

void VnAboutDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_ABOUT_TITLE, title_);
    DDX_Text(exchange, IDC_ABOUT_COPYRIGHT, copyright_);
    DDX_Text(exchange, IDC_ABOUT_UTILITY_VERSION, utility_version_);
    DDX_Text(exchange, IDC_ABOUT_API_VERSION, api_version_);
    DDX_Text(exchange, IDC_ABOUT_AUTH_INTERFACE_VERSION, auth_interface_version_);
    DDX_Text(exchange, IDC_ABOUT_AUTH_DRIVER_VERSION, auth_driver_version_);
    DDX_Text(exchange, IDC_DRIVER_VERSION, driver_version_);
}

BOOL VnAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDialogItemTexts(this, kAboutTexts);
    title_.LoadString(IDS_APPLICATION_TITLE);
    copyright_.LoadString(IDS_COPYRIGHT);

    VnApp* app = VnGetApp();
    Clientcore* root = app != nullptr ? app->GetClientcore() : nullptr;
    WcVersionRecord record;
    // A failed call may have written part of the record, so it is reset. With no client library,
    // or an API version of 1 or less, no call is made.
    if (root != nullptr && root->GetApiVersion() > 1 &&
        root->GetVersionInfo(&record) != WC_STATUS_SUCCESS) {
        record = WcVersionRecord{};
    }
    const auto& versions = record.versions;
    utility_version_ = VnVersionText(versions[0]);
    api_version_ = VnVersionText(versions[1]);
    if (versions[1] != versions[2]) {
        api_version_ += CString(u" / ") + VnVersionText(versions[2]);
    }
    auth_interface_version_ = VnVersionText(versions[4]);
    auth_driver_version_ = VnVersionText(versions[5]);

    VnAppConfig* config = app != nullptr ? app->GetConfig() : nullptr;
    std::u16string driver_version;
    if (config != nullptr && config->GetDriver() != nullptr &&
        config->GetDriver()->GetDriverFileVersionStr(&driver_version) == WC_STATUS_SUCCESS) {
        driver_version_ = driver_version;
    }
    // FALSE copies members to controls, so this must follow the last assignment; the base class's
    // exchange ran while they were still empty.
    UpdateData(FALSE);

    HMODULE resources = app != nullptr ? app->GetResourceDll() : nullptr;
    CWnd* icon = GetDlgItem(IDC_ABOUT_ICON);
    if (resources != nullptr && icon != nullptr) {
        // LoadIconW returns a shared icon, which the dialog must not destroy.
        icon->SetIcon(LoadIconW(resources, MAKEINTRESOURCEW(IDI_APPLICATION_ICON)), TRUE);
    }
    return TRUE;
}

void VnAboutDlg::OnHelpButton() {
    if (VnApp* app = VnGetApp(); app != nullptr) {
        app->OpenManual(m_hWnd);
    }
}
