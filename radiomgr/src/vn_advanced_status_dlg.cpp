/*
 * Shows the current link's parameters in a modal dialog and keeps them current by a timer.
 * RefreshAdvancedStatus combines the active profile, the monitor's answers and the context's
 * policies into one string member per field, and a data exchange then puts the strings into the
 * controls. The strings live on between refreshes, so a field that a refresh does not set goes on
 * showing its earlier text. Rows that depend on the adapter or on a policy are shown or hidden in
 * the same pass.
 */
#include "vn_advanced_status_dlg.h"

#include "status_page_ids.h"
#include "vn_dialog_support.h"
#include "vn_dialog_texts.h"
#include "vn_load_string.h"
#include "vn_rssi_to_percent.h"

using namespace status_page;

namespace {

constexpr UINT_PTR kTimer = 102;
// The one security type whose name is shown as server authentication while the link is associated
// but not yet authenticated.
constexpr uint32_t kSecurityType9 = 9;

constexpr VnDialogItemText kTexts[] = {
    {1010, 2225}, {VN_DIALOG_ITSELF, 2210},
    {1014, 2211}, {1046, 2212},
    {1016, 2213}, {1018, 2214},
    {1034, 2215}, {1196, 2216},
    {1020, 2217}, {1022, 2218},
    {1024, 2219}, {1026, 2220},
    {1028, 2221}, {1030, 2222},
    {1044, 2223}, {1008, 2224},
    {1012, 2226}, {1032, 2227},
    {1036, 2228}, {1048, 2229},
    {1038, 2230}, {1040, 2231},
    {1042, 2232}, {1245, 2363},
    {1247, 2365}, {1241, 2366},
    {1199, 2604}, {1202, 2605},
    {IDOK, 1},    {0, 0},
};

// Pairs of control and help topic, closed by two zeros; a caption and its value, such as 1042 and
// 1043, share a topic.
constexpr DWORD kHelp[] = {
    1042, 0x604C5, 1043, 0x604C5, 1028, 0x604C6, 1029, 0x604C6, 1014, 0x604C7, 1015, 0x604C7,
    1196, 0x604C8, 1197, 0x604C8, 1026, 0x604CA, 1027, 0x604CA, 1046, 0x60535, 1047, 0x60535,
    1016, 0x60536, 1017, 0x60536, 1018, 0x60537, 1019, 0x60537, 1034, 0x60538, 1035, 0x60538,
    1020, 0x60539, 1021, 0x60539, 1022, 0x6053A, 1023, 0x6053A, 1024, 0x6053B, 1025, 0x6053B,
    1008, 0x6053C, 1009, 0x6053C, 1010, 0x6053D, 1011, 0x6053D, 1012, 0x6053E, 1013, 0x6053E,
    1032, 0x6053F, 1033, 0x6053F, 1036, 0x60540, 1037, 0x60540, 1048, 0x60541, 1049, 0x60541,
    1038, 0x60542, 1039, 0x60542, 1040, 0x60543, 1041, 0x60543, 1030, 0x605B8, 1031, 0x605B8,
    1044, 0x605B9, IDOK, 0x604DD, 1045, 0x605B9, 1245, 0x60606, 1246, 0x60606, 1247, 0x60607,
    1248, 0x60607, 1238, 0x60608, 1237, 0x60608, 1241, 0x60609, 1242, 0x60609, 0,    0,
};

template <typename Read>
void ReadText(CString& text, Read read) {
    // The read goes into a local and reaches the field just on success. After a failure the field
    // keeps what it held: the text of the last refresh, or a default the caller put there first.
    std::u16string value;
    if (read(&value) == WG_STATUS_SUCCESS) {
        text = value;
    }
}

// "On" or "Off" for a read that succeeded, else "Not Available".
CString OnOff(WgStatus status, int value) {
    return VnLoadString(status != WG_STATUS_SUCCESS ? kNotAvailable : value != 0 ? kOn : kOff);
}

}  // namespace

BEGIN_MESSAGE_MAP(VnAdvancedStatusDlg, CDialog)
ON_WM_TIMER()
ON_WM_HELPINFO()
ON_WM_DESTROY()
END_MESSAGE_MAP()

VnAdvancedStatusDlg::VnAdvancedStatusDlg(VnPageContext& context, CWnd* parent)
    : CDialog(kAdvancedDialog, parent), context_(context) {}

std::u16string VnAdvancedStatusDlg::ShortNetworkName(const std::u16string& name) {
    // A name of 15 characters stays whole; one of 20 becomes 15 and the four of " ...", 19 in all.
    // The count is in UTF-16 units, so a character outside the basic plane counts as two.
    return name.size() > 15 ? name.substr(0, 15) + u" ..." : name;
}

void VnAdvancedStatusDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    // Ties each value control to its string. A new field needs a line here and another in the list
    // that RefreshAdvancedStatus empties when there is no monitor.
    const std::pair<int, CString*> fields[] = {
        {kAdvSsid, &ssid_},
        {kAdvServerAuth, &server_auth_},
        {kAdvEncryption, &encryption_},
        {kAdvAuthType, &auth_type_},
        {kAdvMic, &mic_},
        {kAdvQos, &qos_},
        {kAdvApName, &ap_name_},
        {kAdvApIp, &ap_ip_},
        {kAdvApMac, &ap_mac_},
        {kAdvPowerSave, &power_save_},
        {kAdvPowerLevel, &power_level_},
        {kAdvLevels5, &levels5_},
        {kAdvStrength, &strength_},
        {kAdvQuality, &quality_},
        {kAdvUpTime, &up_time_},
        {kAdvPreamble, &preamble_},
        {kAdvRxRate, &rx_rate_},
        {kAdvTxRate, &tx_rate_},
        {kAdvChannel, &channel_},
        {kAdvFrequency, &frequency_},
        {kAdvChannelSet, &channel_set_},
        {kAdvExtChannel, &ext_channel_},
        {kAdvExtFrequency, &ext_frequency_},
        {kAdvWidth, &width_},
        {kAdvMimo, &mimo_},
        {kAdvCckm, &cckm_},
        {kAdvMfp, &mfp_},
    };
    for (auto [control, text] : fields) {
        DDX_Text(exchange, control, *text);
    }
}

BOOL VnAdvancedStatusDlg::OnInitDialog() {
    SetDialogItemTexts(this, kTexts);
    CDialog::OnInitDialog();
    // Sets captions and rows before the first refresh, because that refresh returns before its own
    // call of this method when there is no monitor.
    UpdateExtensionRows();
    timer_ = SetTimer(kTimer, refresh_interval_, nullptr);
    RefreshAdvancedStatus();
    // Repeated from RefreshAdvancedStatus for the same reason: without a monitor the refresh ends
    // before it reaches the QoS row.
    Show({kAdvQosLabel, kAdvQos}, context_.GetQosSupport() != FALSE);
    return TRUE;
}

void VnAdvancedStatusDlg::Show(std::initializer_list<int> ids, bool show) {
    for (int id : ids) {
        // A control the dialog template does not have is skipped.
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
}

void VnAdvancedStatusDlg::UpdateExtensionRows() {
    // Asked again at each refresh that has a monitor, so the rows follow a change in what the
    // adapter supports. With 802.11n the channel and frequency captions change too, since the
    // extension channel then has rows of its own.
    const bool ht = VnAdapterSupportsN(context_);
    SetDialogItemText(this, kAdvChannelLabel, ht ? kChannel11n : kAdvChannelText);
    SetDialogItemText(this, kAdvFrequencyLabel, ht ? kControlFrequency : kFrequencyText);
    for (int id : kAdvExtensionRows) {
        Show({id}, ht);
    }
    // The MIMO rows need both an 802.11n adapter and the policy; the policy alone does not bring
    // them up.
    const bool mimo = ht && context_.GetPolicy(VN_POLICY_MIMO_PS_MODE_FEATURE_ENABLED) != 0;
    for (int id : kAdvMimoRows) {
        Show({id}, mimo);
    }
}

void VnAdvancedStatusDlg::RefreshAdvancedStatus() {
    WcProfile* active = nullptr;
    WcProfileData profile;
    profile.securityType = 0;
    // Either failure puts the whole record back to its defaults, so that a partly filled one is
    // not used. The security type is set to 0 by hand in both places because the tests below read
    // 0 as no security.
    if (!context_.GetActiveProfile(&active) || active->GetData(&profile) != WC_STATUS_SUCCESS) {
        profile = WcProfileData{};
        profile.securityType = 0;
    }
    WgAdapterMonitor* monitor = context_.Monitor();
    if (monitor == nullptr) {
        // With no monitor the fields are emptied rather than left with the values of a link that
        // can no longer be read.
        for (CString* text :
             {&ssid_,     &server_auth_, &encryption_,  &auth_type_,   &mic_,           &qos_,
              &ap_name_,  &ap_ip_,       &ap_mac_,      &power_save_,  &power_level_,   &levels5_,
              &strength_, &quality_,     &up_time_,     &preamble_,    &rx_rate_,       &tx_rate_,
              &channel_,  &frequency_,   &channel_set_, &ext_channel_, &ext_frequency_, &width_,
              &mimo_,     &cckm_,        &mfp_}) {
            text->Empty();
        }
        UpdateData(FALSE);
        return;
    }

    UpdateExtensionRows();
    WgMonitorState state;
    monitor->GetMonitorState(&state);
    // The monitor answers the RSSI in dBm; the noise floor is in dB below a milliwatt (95 where
    // the monitor does not answer it).
    int quality = 0, rssi = 0, noise = 95;
    monitor->GetSignalQuality(&quality);
    // The status is kept because three outcomes matter further down: success uses the value, not
    // ready leaves strength and quality as they are, and another failure counts as no signal.
    const WgStatus rssi_status = monitor->GetRSSI(&rssi);
    ReadText(up_time_, [&](auto* t) { return monitor->GetUpTime(t); });
    std::u16string name;
    // Not read through ReadText, since the name has to be shortened before it is stored.
    if (monitor->GetNetworkName(&name) == WG_STATUS_SUCCESS) {
        ssid_ = ShortNetworkName(name);
    }
    ReadText(encryption_, [&](auto* t) { return monitor->GetEncryptionType(t); });
    ReadText(ap_name_, [&](auto* t) { return monitor->GetAPName(t); });
    ReadText(ap_ip_, [&](auto* t) { return monitor->GetAPIPAddress(t); });
    ReadText(ap_mac_, [&](auto* t) { return monitor->GetBssid(t); });
    const bool associated = monitor->IsAssociated() != 0;
    const bool authenticated = monitor->Authenticated() != 0;

    if (associated) {
        // Asked for just while associated; otherwise the preset 95 stands in the signal figures
        // below.
        monitor->GetNoiseFloor(&noise);
        // Security type 0 reads as none. For a pre-shared key with keyFlags[1] at 0 association is
        // enough to ask for the algorithm; other types must be authenticated first, and until then
        // the field keeps its text. An algorithm that cannot be read empties the field.
        if (profile.securityType == 0) {
            auth_type_ = VnLoadString(kNone);
        } else if ((profile.securityType == WC_SECURITY_PSK && profile.keyFlags[1] == 0) ||
                   authenticated) {
            uint32_t algorithm = 0;
            if (!context_.GetAuthAlgorithm(&algorithm)) {
                auth_type_.Empty();
            } else if (algorithm == WC_AUTH_OPEN || algorithm == WC_AUTH_SHARED) {
                auth_type_ = VnLoadString(algorithm == WC_AUTH_OPEN ? kOpen : kShared);
            }
        }
    }

    ReadText(mic_, [&](auto* t) { return monitor->GetCKIP(t); });
    ReadText(rx_rate_, [&](auto* t) { return monitor->GetRxRate(t); });
    ReadText(tx_rate_, [&](auto* t) { return monitor->GetTxRate(t); });
    ReadText(channel_, [&](auto* t) { return monitor->GetChannel(t); });
    ReadText(ext_channel_, [&](auto* t) { return monitor->GetExtChannel(t); });
    ReadText(frequency_, [&](auto* t) { return monitor->GetFrequency(t); });
    ReadText(ext_frequency_, [&](auto* t) { return monitor->GetExtFrequency(t); });
    // Wanted for the preamble field further down, which stays blank on the 5 GHz band.
    int five_ghz = 0;
    monitor->GetFrequency5GhzEnable(&five_ghz);
    std::u16string country;
    channel_set_ =
        context_.GetCountry(&country) ? CString(context_.GetCountryName(country)) : CString();

    // Authenticated is tested first because such a link is normally associated as well. A
    // pre-shared key involves no server, so it shows none; other types show their name. A link
    // that is just associated shows none unless its type is 9, and with neither state the field
    // keeps its text.
    if (authenticated) {
        server_auth_ = profile.securityType == WC_SECURITY_PSK
                           ? VnLoadString(kNone)
                           : CString(WgHelper::GetAuthenticationTypeString(profile.securityType));
    } else if (associated) {
        server_auth_ = profile.securityType == kSecurityType9
                           ? CString(WgHelper::GetAuthenticationTypeString(kSecurityType9))
                           : VnLoadString(kNone);
    }

    if (context_.IsDriverUp()) {
        // Has to come after the access point reads above, because for network type 0 it takes out
        // what they stored.
        if (profile.networkType == 0) {
            ap_mac_.Empty();
            ap_ip_.Empty();
            ap_name_.Empty();
        }
        // The client library's profile record keeps no power settings: the defaults (0).
        power_save_ = WgHelper::GetPowerSaveModeString(0);
        if (associated) {
            // The default text goes in first and the monitor's transmit power then replaces it, so
            // a failed read still leaves a text in the field.
            power_level_ = WgHelper::GetPowerLevelText(0);
            ReadText(power_level_, [&](auto* t) { return monitor->GetTransmitPower(t); });
        }
    } else {
        power_save_ = VnLoadString(kNoPowerSave);
        power_level_.Empty();
    }

    // Outside 5 GHz the profile's adHocBand chooses the text: nonzero gives short and long, 0
    // gives long only.
    preamble_ = five_ghz != 0 ? CString()
                              : VnLoadString(profile.adHocBand != 0 ? kShortAndLong : kLongOnly);

    if (rssi_status != WG_STATUS_NOT_READY) {
        // The state chooses between dBm and percent, and the caption of the second figure changes
        // with it. In dBm that figure is the noise floor: a noise of 95 is shown as -95, beside an
        // RSSI of, say, -60. An RSSI that was not read is shown as -95 too.
        if (state.GetDbm() != 0) {
            SetDialogItemText(this, kAdvQualityLabel, kNoiseLabel);
            // An RSSI not read counts as none above the floor.
            const bool read = rssi_status == WG_STATUS_SUCCESS;
            quality_.Format(VnLoadString(kDbmFormat), -noise);
            strength_.Format(VnLoadString(kDbmFormat), read ? rssi : -noise);
        } else {
            SetDialogItemText(this, kAdvQualityLabel, kQualityLabel);
            quality_.Format(VnLoadString(kPercentFormat), quality);
            // The sum is the signal's height above the noise floor: an RSSI of -60 with a noise of
            // 95 passes 35 to RssiToPercent. A failed read gives 0 percent.
            strength_.Format(VnLoadString(kPercentFormat),
                             rssi_status == WG_STATUS_SUCCESS ? RssiToPercent(rssi + noise) : 0);
        }
    }

    // These rows are hidden at each refresh and the value is emptied, whatever the template shows.
    Show({kAdvLevels5Label, kAdvLevels5, kAdvLevels24Label, kAdvLevels24}, false);
    levels5_.Empty();
    int qos = 0;
    qos_ = monitor->GetQosInfo(&qos) == WG_STATUS_SUCCESS && qos != 0 ? VnLoadString(kWmm)
                                                                      : VnLoadString(kNone);
    Show({kAdvQosLabel, kAdvQos}, context_.GetQosSupport() != FALSE);
    int width = 0, mimo = 0, cckm = 0, mfp = 0;
    WgStatus width_status = monitor->GetChannelWidthInfo(&width);
    // Just 1 and 2 have a text; a failed read or another number shows as not available.
    width_ = VnLoadString(width_status == WG_STATUS_SUCCESS && width == 1   ? kWidth20
                          : width_status == WG_STATUS_SUCCESS && width == 2 ? kWidth2040
                                                                            : kNotAvailable);
    WgStatus mimo_status = monitor->GetMIMOPowerSaveMode(&mimo);
    // Here 1 is on and 2 is off, so OnOff, which takes a nonzero value as on, would give the wrong
    // text for 2.
    mimo_ = VnLoadString(mimo_status == WG_STATUS_SUCCESS && mimo == 1   ? kOn
                         : mimo_status == WG_STATUS_SUCCESS && mimo == 2 ? kOff
                                                                         : kNotAvailable);
    cckm_ = OnOff(monitor->GetIsCckmEnabled(&cckm), cckm);
    mfp_ = OnOff(monitor->GetIsMfpEnabled(&mfp), mfp);
    UpdateData(FALSE);
}

void VnAdvancedStatusDlg::OnTimer(UINT_PTR id) {
    if (id == kTimer) {
        RefreshAdvancedStatus();
    }
    CDialog::OnTimer(id);
}

void VnAdvancedStatusDlg::OnDestroy() {
    CDialog::OnDestroy();
    // Zero when SetTimer failed; clearing the member afterwards keeps the timer from being stopped
    // twice.
    if (timer_ != 0) {
        KillTimer(timer_);
        timer_ = 0;
    }
}

BOOL VnAdvancedStatusDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
