/*
 * Fills the status page from the adapter monitor, the client library and the page context. A
 * refresh reads the texts into string members, derives the authentication, profile, signal and
 * radio fields from them and from the context, and finally copies the members to the controls
 * through the data exchange. The signal step compares the link text read earlier in the same pass,
 * so the order matters. The monitor, driver, configuration and adapter may each be null, and the
 * fields that depend on them then fall back to defaults, blanks or their former values.
 */
#include "vn_link_status_page.h"

#include "status_page_ids.h"
#include "vn_advanced_status_dlg.h"
#include "vn_dialog_support.h"
#include "vn_dialog_texts.h"
#include "vn_load_string.h"
#include "vn_rssi_to_percent.h"
#include "window/user.h"

using namespace status_page;

namespace {

// Pairs of control id and string id, ended by a pair of zeros; the first entry is for the dialog
// itself.
constexpr VnDialogItemText kTexts[] = {
    {VN_DIALOG_ITSELF, 2350},
    {1131, 2351},
    {1142, 2352},
    {1138, 2353},
    {1136, 2354},
    {1046, 2355},
    {1140, 2356},
    {1145, 2357},
    {1133, 2358},
    {1038, 2359},
    {1243, 2363},
    {1016, 2360},
    {1144, 2361},
    {0, 0},
};

// Pairs of control id and help id, ended by a pair of zeros. A label and its value share one help
// id, as 1131 and 1132 do.
constexpr DWORD kHelp[] = {
    1131, 0x60400, 1132, 0x60400, 1136, 0x60401, 1137, 0x60401, 1138, 0x60402, 1139, 0x60402,
    1038, 0x60403, 1039, 0x60403, 1142, 0x60404, 1143, 0x60404, 1016, 0x60405, 1135, 0x60405,
    1133, 0x60406, 1116, 0x60406, 1144, 0x60407, 1046, 0x60557, 1140, 0x60558, 1161, 0x60558,
    1141, 0x60558, 1176, 0x60408, 1243, 0x60606, 1244, 0x60606, 0,    0,
};

// The noise floor, in dB below a milliwatt, where the monitor does not answer it.
constexpr int kDefaultNoiseFloor = 95;

// The security types whose texts the server-based authentication row shows.
constexpr uint32_t kSecurityType9 = 9;

// A monitor read into `text`; a failed read leaves it.
template <typename Read>
void ReadText(CString& text, Read read) {
    // The monitor writes to a local, so whatever a failed read leaves in it never reaches the
    // field.
    std::u16string value;
    if (read(&value) == WG_STATUS_SUCCESS) {
        text = value;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(VnLinkStatusPage, VnAppPropPage)
ON_BN_CLICKED(kAdvanced, &VnLinkStatusPage::OnAdvanced)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnLinkStatusPage::VnLinkStatusPage(VnPageContext& context)
    : VnAppPropPage(kDialog, 0), context_(context) {}

// The page owns both bitmaps, because the static controls only display them. Either handle may
// still be null, which DeleteObject merely refuses.
VnLinkStatusPage::~VnLinkStatusPage() {
    DeleteObject(logo_bitmap_);
    DeleteObject(adapter_bitmap_);
}

// Binds the three controls and carries the ten texts. The IP address is not among them and is
// written straight to its control by PeriodicRefresh.
void VnLinkStatusPage::DoDataExchange(CDataExchange* exchange) {
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, kSignalBar, signal_bar_);
    DDX_Control(exchange, kLogo, logo_);
    DDX_Control(exchange, kAdapterPicture, adapter_picture_);
    DDX_Text(exchange, kProfileName, profile_name_);
    DDX_Text(exchange, kLinkStatus, link_status_);
    DDX_Text(exchange, kWirelessMode, wireless_mode_);
    DDX_Text(exchange, kNetworkType, network_type_);
    DDX_Text(exchange, kServerAuth, server_auth_);
    DDX_Text(exchange, kSignalText, signal_text_);
    DDX_Text(exchange, kRadioStatus, radio_status_);
    DDX_Text(exchange, kChannel, channel_);
    DDX_Text(exchange, kExtChannel, ext_channel_);
    DDX_Text(exchange, kEncryption, encryption_);
}

BOOL VnLinkStatusPage::OnInitDialog() {
    SetDialogItemTexts(this, kTexts);
    // The base call runs the data exchange that attaches the bar and picture controls, so
    // everything that uses them comes after it.
    CPropertyPage::OnInitDialog();
    UpdateExtensionRows();
    // The bar's colour is the layer's own on every back end: there are no visual styles to
    // switch off for it.
    logo_bitmap_ = static_cast<HBITMAP>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kLogoBitmap), IMAGE_BITMAP, 0, 0, 0));
    logo_.SetBitmap(logo_bitmap_);
    ShowAdapterPicture();
    // The range has to be in place before the first refresh sets a position in percent.
    signal_bar_.SetRange(0, 100);
    PeriodicRefresh();
    return TRUE;
}

// Repeated on each refresh that has a monitor, so the rows follow a change of adapter. Without
// 802.11n the extension channel's label and value are hidden and the channel label takes its other
// wording.
void VnLinkStatusPage::UpdateExtensionRows() {
    const bool ht = VnAdapterSupportsN(context_);
    SetDialogItemText(this, kChannelLabel, ht ? kChannel11n : kCurrentChannel);
    for (int id : {kExtChannelLabel, kExtChannel}) {
        GetDlgItem(id)->ShowWindow(ht ? SW_SHOW : SW_HIDE);
    }
}

void VnLinkStatusPage::PeriodicRefresh() {
    // Emptied first because a failed read leaves its text alone; without this, values of an
    // earlier link would stay on the page. The authentication text is not in the list, as the
    // branches below set it.
    for (CString* text :
         {&encryption_, &wireless_mode_, &channel_, &ext_channel_, &link_status_, &network_type_}) {
        text->Empty();
    }
    WgAdapterMonitor* monitor = context_.Monitor();
    bool authenticated = false, associated = false;
    if (monitor != nullptr) {
        UpdateExtensionRows();
        ReadText(link_status_, [&](auto* t) { return monitor->GetLinkStatus(t); });
        ReadText(wireless_mode_, [&](auto* t) { return monitor->GetWirelessMode(t); });
        ReadText(network_type_, [&](auto* t) { return monitor->GetCurrentNetworkType(t); });
        ReadText(channel_, [&](auto* t) { return monitor->GetChannel(t); });
        ReadText(ext_channel_, [&](auto* t) { return monitor->GetExtChannel(t); });
        ReadText(encryption_, [&](auto* t) { return monitor->GetEncryptionType(t); });
        authenticated = monitor->Authenticated() != 0;
        associated = monitor->IsAssociated() != 0;
    }

    WcProfile* active = nullptr;
    WcProfileData data;
    // Associated but not authenticated shows "none", except for a profile of security type 9,
    // whose own name is shown.
    if (!authenticated && associated) {
        server_auth_ = VnLoadString(kNone);
        if (context_.GetActiveProfile(&active) && active->GetData(&data) == WC_STATUS_SUCCESS &&
            data.securityType == kSecurityType9) {
            server_auth_ = WgHelper::GetAuthenticationTypeString(kSecurityType9);
        }
    } else if (!authenticated) {
        // Neither associated nor authenticated: there is no link to describe, so the row is blank.
        server_auth_.Empty();
    } else if (context_.Config() != nullptr && context_.GetActiveProfile(&active) &&
               active->GetData(&data) == WC_STATUS_SUCCESS) {
        // A pre-shared key involves no authentication server, so it reads as "none". When the
        // profile cannot be read, this branch is not entered and the former text stays.
        server_auth_ = data.securityType == WC_SECURITY_PSK
                           ? VnLoadString(kNone)
                           : CString(WgHelper::GetAuthenticationTypeString(data.securityType));
    }

    profile_name_.Empty();
    std::u16string ip;
    const bool ready = context_.IsAdapterNotReady() == 0;
    GetDlgItem(kAdvanced)->EnableWindow(ready ? TRUE : FALSE);
    if (ready) {
        int zero_config = 0;
        WgZeroConfig service(u"WZCSVC");
        std::u16string name;
        // The name is shown only when Windows' own wireless service does not manage the adapter,
        // the supplicant type is 0 and an active profile exists. The name is asked for last, so it
        // is filled whenever the else branch runs.
        if ((service.IsEnabled(context_.Adapter(), &zero_config) == WG_STATUS_SUCCESS &&
             zero_config != 0) ||
            context_.GetActiveSuppType() != 0 || !context_.GetActiveProfileName(&name)) {
            profile_name_ = VnLoadString(kNotApplicable);
        } else {
            profile_name_ = name;
        }
        context_.GetIPAddress(&ip);
    }
    // With an adapter that is not ready the string is still empty, which clears an address shown
    // before.
    SetDlgItemText(kIpAddress, ip.c_str());
    UpdateSignalBar();
    UpdateRadioStatus();
    ShowAdapterPicture();
    // Last, since the exchange copies the members as they stand; a text changed after it would
    // wait for the next refresh.
    UpdateData(FALSE);
}

int VnLinkStatusPage::BarPositionForLevel(uint32_t level) {
    constexpr int kPositions[] = {0, 20, 47, 67, 100};
    // Level 2 gives 47 and level 4 gives 100; level 5 is past the table and gives -1, which the
    // caller takes as no move.
    return level < std::size(kPositions) ? kPositions[level] : -1;
}

COLORREF VnLinkStatusPage::BarColourForLevel(uint32_t level) {
    switch (level) {
    case 1:
        return RGB(255, 0, 0);
    case 2:
        return RGB(255, 255, 0);
    case 3:
    case 4:
        return RGB(0, 255, 0);
    default:
        // Level 0 and unknown levels have no colour of their own, so the bar keeps the last one.
        return CLR_DEFAULT;
    }
}

void VnLinkStatusPage::UpdateSignalBar() {
    signal_text_ = VnLoadString(kNoSignal);
    // Any value but infrastructure would do: without a link or a monitor the percentage branch is
    // taken, and with no RSSI read it sets the bar to 0.
    uint32_t mode = 2;
    int rssi = 0;
    bool rssi_read = false;
    WgAdapterMonitor* monitor = context_.Monitor();
    const bool linked = link_status_ != VnLoadString(kNotAssociated);
    if (linked && monitor != nullptr) {
        rssi_read = monitor->GetRSSI(&rssi) == WG_STATUS_SUCCESS;
        ReadText(signal_text_, [&](auto* t) { return monitor->GetSignalStrength(t); });
        monitor->GetConnectionMode(&mode);
    }
    uint32_t level = 0;
    if (linked && context_.Driver() != nullptr) {
        context_.SignalStrength(rssi, &level);
    }
    if (COLORREF colour = BarColourForLevel(level); colour != CLR_DEFAULT) {
        signal_bar_.SetBarColor(colour);
    }
    // In infrastructure mode the bar moves in the fixed steps of the level; in other modes it
    // follows the measured RSSI.
    if (mode == WC_CONNECTION_INFRASTRUCTURE) {
        if (int position = BarPositionForLevel(level); position >= 0) {
            signal_bar_.SetPos(position);
        }
    } else {
        // The monitor answers the RSSI in dBm: the percentage is of its distance above the noise
        // floor (95, that is -95 dBm, unless the monitor answers it).
        int noise = kDefaultNoiseFloor;
        if (linked && context_.Driver() != nullptr && monitor != nullptr) {
            monitor->GetNoiseFloor(&noise);
        }
        // An RSSI of -60 dBm over the default floor of 95 hands 35 to the conversion.
        signal_bar_.SetPos(rssi_read ? RssiToPercent(rssi + noise) : 0);
    }
}

void VnLinkStatusPage::UpdateRadioStatus() {
    int32_t state = -1;
    if (!context_.GetRadioState(&state)) {
        // Reset in case the failed call wrote to it. The switch then takes its default branch,
        // which shows the radio-on text and hides the label.
        state = -1;
    }
    UINT text = kRadioOn;
    switch (state) {
    case WC_RADIO_SW_DISABLED:
        text = kSoftwareDisabled;
        break;
    case WC_RADIO_HW_DISABLED:
        text = kHardwareDisabled;
        break;
    case WC_RADIO_SW_HW_DISABLED:
        text = kBothDisabled;
        break;
    default:
        break;
    }
    radio_status_ = VnLoadString(text);
    GetDlgItem(kRadioLabel)->ShowWindow(text != kRadioOn ? SW_SHOW : SW_HIDE);
}

int VnLinkStatusPage::AdapterPictureId() {
    WcDeviceInfo info;
    return context_.GetDeviceInfo(&info)
               ? VnAdapterPictureId(context_.Utility(), context_.Adapter(), info)
               : 0;
}

int VnAdapterPictureId(WcUtility* utility, WcAdapter* adapter, const WcDeviceInfo& info) {
    WcCapabilities caps;
    if (utility == nullptr || utility->GetCapabilities(adapter, &caps) != WC_STATUS_SUCCESS) {
        return 0;
    }
    // An 802.11n card has one picture whatever its bands, so this is decided before them.
    if (utility->IsCapabilityN(caps) != 0) {
        return 198;
    }
    // The bands the card supports (a, b) and the modes its driver runs (a, b, g).
    const bool a = utility->IsCapabilityA(caps) != 0, b = utility->IsCapabilityB(caps) != 0;
    const bool mode_a = (info.bands & 2) != 0, mode_b = (info.bands & 1) != 0,
               mode_c = mode_b && utility->IsCapabilityG(caps) != 0;
    // Since mode c implies mode b, this amounts to modes a and b together.
    const bool both = mode_a && (mode_c || mode_b);
    // {both, mode c, mode a} pictures of each band choice.
    auto pick = [&](int both_id, int c_id, int a_id) {
        return both ? both_id : mode_c ? c_id : mode_a ? a_id : 0;
    };
    int picture = 0;
    // For a card with both bands, driver bands 3 give 176, bands 1 with g give 178 and bands 2
    // give 174. Bands 1 without g give 0 and go on to the fallback below.
    if (a && b) {
        picture = pick(176, 178, 174);
    } else if (a) {
        picture = pick(170, 172, 168);
    } else if (b) {
        picture = pick(175, 177, 173);
    }
    if (picture == 0) {
        // Bands 3 always find a picture above when the card reports band a or b, so 169 is reached
        // only when it reports neither.
        if ((info.bands & 3) == 3 && info.ht != 0) {
            picture = 169;
        } else if ((caps.bands & 8) != 0) {
            picture = 171;
        } else if ((caps.bands & 1) != 0) {
            picture = 167;
        }
    }
    return picture;
}

void VnLinkStatusPage::ShowAdapterPicture() {
    if (context_.Adapter() == nullptr) {
        adapter_picture_.SetBitmap(nullptr);
        DeleteObject(adapter_bitmap_);
        adapter_bitmap_ = nullptr;
        return;
    }
    int picture = AdapterPictureId();
    if (picture == 0) {
        // Unknown capabilities leave the picture on show instead of blanking it.
        return;
    }
    // The control lets go of the old bitmap before it is deleted, so it never paints with a dead
    // handle.
    adapter_picture_.SetBitmap(nullptr);
    DeleteObject(adapter_bitmap_);
    adapter_bitmap_ = static_cast<HBITMAP>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(picture), IMAGE_BITMAP, 0, 0, 0));
    adapter_picture_.SetBitmap(adapter_bitmap_);
}

void VnLinkStatusPage::OnAdvanced() {
    WgMonitorState state;
    if (WgAdapterMonitor* monitor = context_.Monitor()) {
        monitor->GetMonitorState(&state);
    }
    VnAdvancedStatusDlg dialog(context_, nullptr);
    // Set before DoModal, which returns only when the dialog has closed. Without a monitor it is
    // the interval of a default-constructed state.
    dialog.refresh_interval_ = state.GetRefreshInterval();
    dialog.DoModal();
}

BOOL VnLinkStatusPage::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
