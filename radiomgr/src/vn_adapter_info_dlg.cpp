/*
 * Collects the adapter's details when the dialog opens and shows them as text. OnInitDialog reads
 * them from the application's configuration into members, with DriverDate and ClientName deriving
 * the two that need work, and UpdateData then copies the members to the controls through
 * DoDataExchange. Without a configuration the dialog opens with labels and empty values. F1 or the
 * question mark button goes to OnHelpInfo, which looks the control up in kHelpIds.
 */
#include "vn_adapter_info_dlg.h"

#include "about_ids.h"
#include "app_ids.h"
#include "vn_app.h"
#include "vn_dialog_texts.h"
#include "win32/time.h"

namespace {

// Holds the label texts alone; the values come through DoDataExchange. The zero pair must stay
// last.
constexpr VnDialogItemText kInfoTexts[] = {
    {VN_DIALOG_ITSELF, IDS_INFO_CAPTION},
    {IDC_INFO_CARD_NAME_LABEL, IDS_INFO_CARD_NAME},
    {IDC_INFO_MAC_LABEL, IDS_INFO_MAC},
    {IDC_INFO_DRIVER_LABEL, IDS_INFO_DRIVER},
    {IDC_DRIVER_VERSION_LABEL, IDS_INFO_DRIVER_VERSION},
    {IDC_INFO_DATE_LABEL, IDS_INFO_DRIVER_DATE},
    {IDC_INFO_CLIENT_LABEL, IDS_INFO_CLIENT},
    {IDC_INFO_SERIAL_LABEL, IDS_INFO_SERIAL},
    {IDOK, IDS_OK},
    {0, 0},
};

// Control and help context pairs, ended by a zero pair.
constexpr DWORD kHelpIds[] = {
    IDC_INFO_CARD_NAME_LABEL,
    0x604E0,
    IDC_INFO_CARD_NAME,
    0x604E0,
    IDC_INFO_MAC_LABEL,
    0x604E1,
    IDC_INFO_MAC,
    0x604E1,
    IDC_INFO_DRIVER_LABEL,
    0x604E2,
    IDC_INFO_DRIVER,
    0x604E2,
    IDC_DRIVER_VERSION_LABEL,
    0x604E3,
    IDC_DRIVER_VERSION,
    0x604E3,
    IDC_INFO_DATE_LABEL,
    0x604E4,
    IDC_INFO_DATE,
    0x604E4,
    IDC_INFO_CLIENT_LABEL,
    0x60555,
    IDC_INFO_CLIENT,
    0x60555,
    IDC_INFO_SERIAL_LABEL,
    0x60556,
    IDOK,
    0x604DD,
    0,
    0,
};

// The file time as the user's short date, two spaces and the time.
CString DriverDate(const FILETIME& modified) {
    FILETIME local{};
    SYSTEMTIME time{};
    // File times are in UTC and FileTimeToSystemTime does no zone conversion, so the shift to
    // local time has to come first.
    if (!FileTimeToLocalFileTime(&modified, &local) || !FileTimeToSystemTime(&local, &time)) {
        return {};
    }
    WCHAR date[255] = {};
    WCHAR clock[255] = {};
    // Both calls return 0 on failure, and then no text is given rather than half of it. The date
    // follows the user's own format settings, while LOCALE_NOUSEROVERRIDE makes the time use the
    // locale's default format. The 255 must match the buffer sizes.
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 255) == 0 ||
        GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &time, nullptr, clock, 255) ==
            0) {
        return {};
    }
    return CString(date) + u"  " + clock;
}

// The zero-configuration service's name when it controls the adapter, else the active
// profile's client name; empty when the profile cannot be read.
CString ClientName(VnAppConfig& config) {
    // Starts at 0 so that a missing adapter counts as not controlled by the service.
    int zero_config = 0;
    if (config.GetAdapter() != nullptr) {
        WgZeroConfig(u"WZCSVC").IsEnabled(config.GetAdapter(), &zero_config);
    }
    CString zero_config_name;
    zero_config_name.LoadString(IDS_CLIENT_NAME_ZERO_CONFIG);
    WcProfile* profile = nullptr;
    // When the service is in control the profile is not looked up at all. A failed lookup of the
    // active profile returns this same name; the empty result below is for a profile whose data
    // cannot be read.
    if (zero_config != 0 || !config.GetActiveProfile(config.GetAdapter(), &profile)) {
        return zero_config_name;
    }
    WcProfileData data;
    return profile->GetData(&data) == WC_STATUS_SUCCESS ? CString(data.clientName) : CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(VnAdapterInfoDlg, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnAdapterInfoDlg::VnAdapterInfoDlg(CWnd* parent) : CDialog(IDD_ADAPTER_INFO, parent) {}

void VnAdapterInfoDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_INFO_CARD_NAME, card_name_);
    DDX_Text(exchange, IDC_INFO_MAC, mac_);
    DDX_Text(exchange, IDC_INFO_DRIVER, driver_);
    DDX_Text(exchange, IDC_DRIVER_VERSION, driver_version_);
    DDX_Text(exchange, IDC_INFO_DATE, driver_date_);
    DDX_Text(exchange, IDC_INFO_CLIENT, client_name_);
    DDX_Text(exchange, IDC_INFO_SERIAL, serial_);
}

BOOL VnAdapterInfoDlg::OnInitDialog() {
    // The controls already exist when the dialog is being initialised, so their labels can be set
    // before the base class call.
    SetDialogItemTexts(this, kInfoTexts);
    CDialog::OnInitDialog();
    VnAppConfig* config = VnGetAppConfig();
    if (config != nullptr) {
        WcAdapter* adapter = config->GetAdapter();
        config->GetDriverFileVersionStr(adapter, driver_version_);
        config->GetDriverFilePath(adapter, driver_);
        config->GetSerialNumber(adapter, serial_);
        config->GetName(adapter, card_name_);
        config->GetMacAddress(adapter, mac_);
        FILETIME modified{};
        // Just the modification time is requested. If it cannot be read, the date stays empty.
        if (config->GetDriverFileTimes(adapter, nullptr, &modified, nullptr)) {
            driver_date_ = DriverDate(modified);
        }
        client_name_ = ClientName(*config);
    }
    // The serial number is read and exchanged like the other values, but its label and field are
    // hidden, so the user does not see it.
    for (int id : {IDC_INFO_SERIAL_LABEL, IDC_INFO_SERIAL}) {
        if (CWnd* control = GetDlgItem(id); control != nullptr) {
            control->ShowWindow(SW_HIDE);
        }
    }
    // Copies the members to the controls, so it must come after they are filled.
    UpdateData(FALSE);
    return TRUE;
}

BOOL VnAdapterInfoDlg::OnHelpInfo(HELPINFO* info) {
    // For HELPINFO_WINDOW the item handle is a window and the cast holds; for a menu it would be a
    // menu handle, so that case opens no help.
    if (info != nullptr && info->iContextType == HELPINFO_WINDOW) {
        CWinApp* app = AfxGetApp();
        // HELP_WM_HELP makes WinHelp find the control's id in the pairs and show that topic in a
        // pop-up: control 1119, the MAC address, leads to context 0x604E1.
        WinHelpW(static_cast<HWND>(info->hItemHandle),
                 app != nullptr ? app->m_pszHelpFilePath : nullptr, HELP_WM_HELP,
                 reinterpret_cast<ULONG_PTR>(kHelpIds));
    }
    return TRUE;
}
