// The main sheet's notification icon, its tray menu model and preferences, and the wired-LAN rule:
// the parts are made with the window; the icon's callback, "TaskbarCreated" and the rule's
// messages are routed to them here.
#include "app_ids.h"
#include "tray_ids.h"
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_trace.h"
#include "vn_tray_menu_list.h"
#include "vn_tray_prefs_dlg.h"

void VnAppPropSheet::InitTray() {
    VnAppConfig* config = VnGetAppConfig();
    VnTrayPolicies policies;
    if (config != nullptr) {
        // A newer administrator configuration is applied before the menu model reads its flags.
        if (config->IsAdminConfigNewer() && config->GetConfigManager() != nullptr &&
            config->GetConfigManager()->LoadConfiguration(config->GetAdminConfigPath().str()) ==
                WC_STATUS_SUCCESS) {
            config->GetConfigManager()->ApplyConfiguration(0);
        }
        policies.limit_tray_functionalities =
            config->GetPolicy(VN_POLICY_LIMIT_TRAY_FUNCTIONALITIES) != 0;
        policies.vendor = static_cast<uint32_t>(config->GetVendor());
    }
    tray_menu_list_ = std::make_unique<VnTrayMenuList>(policies);
    tray_icon_ = std::make_unique<VnTrayIcon>(IDR_TRAY);
    tray_icon_->SetNotifyWindow(this, VN_WM_TRAY_NOTIFY);
    tray_icon_->SetMenuList(tray_menu_list_.get());
    tray_icon_->SetTipSource(this);
    lan_monitor_ = std::make_unique<VnLanMonitor>(*this, m_hWnd);
    if (config != nullptr && config->GetPolicy(VN_POLICY_DISABLE_ON_LAN) == 1) {
        lan_monitor_->Activate();
    }
}

LRESULT VnAppPropSheet::OnTrayNotification(WPARAM wparam, LPARAM lparam) {
    return tray_icon_ != nullptr ? tray_icon_->OnTrayNotification(wparam, lparam) : 0;
}

LRESULT VnAppPropSheet::OnTaskbarCreated(WPARAM wparam, LPARAM lparam) {
    return tray_icon_ != nullptr ? tray_icon_->OnTaskbarCreated(wparam, lparam) : 0;
}

// The layer announces a popup menu as it opens; the tray's is prepared as WM_INITMENU would.
LRESULT VnAppPropSheet::OnInitMenuPopup(WPARAM wparam, LPARAM /*lparam*/) {
    const auto menu = reinterpret_cast<HMENU>(wparam);
    if (tray_icon_ != nullptr && menu != nullptr && menu == tray_icon_->GetShownMenu()) {
        OnInitMenu(CMenu::FromHandle(menu));
    }
    return 0;
}

void VnAppPropSheet::OnTrayPreferences() {
    if (tray_menu_list_ != nullptr) {
        VnTrayPrefsDlg(*tray_menu_list_, this).DoModal();
    }
}

LRESULT VnAppPropSheet::OnLanStatusChange(WPARAM connected, LPARAM /*lparam*/) {
    return lan_monitor_ != nullptr ? lan_monitor_->OnLanStatusChange(connected) : 0;
}

LRESULT VnAppPropSheet::OnDisableOnLAN(WPARAM /*wparam*/, LPARAM /*lparam*/) {
    VnTraceLine(u"VnAppPropSheet::OnDisableOnLAN()\n");
    VnAppConfig* config = VnGetAppConfig();
    if (config == nullptr || lan_monitor_ == nullptr) {
        return 1;
    }
    if (config->GetPolicy(VN_POLICY_DISABLE_ON_LAN) == 1) {
        lan_monitor_->Activate();
        VnTraceLine(u"VnAppPropSheet::OnDisableOnLAN(): Activating Monitor\n");
    } else {
        VnTraceLine(u"VnAppPropSheet::OnDisableOnLAN(): Deactivating Monitor\n");
        // With the policy set for the moment, the radio command given back shows no message.
        config->SetDisableOnLAN(1);
        lan_monitor_->Stop();
        config->SetDisableOnLAN(0);
    }
    return 1;
}

void VnAppPropSheet::OnTrayDisableOnLAN() {
    VnTraceLine(u"VnAppPropSheet::OnTrayDisableOnLAN()\n");
    VnAppConfig* config = VnGetAppConfig();
    if (config == nullptr) {
        return;
    }
    const int was_set = config->GetPolicy(VN_POLICY_DISABLE_ON_LAN);
    config->SetDisableOnLAN(was_set ? 0 : 1);
    int zero_config = 0;
    if (!was_set && config->GetAdapter() != nullptr &&
        WgZeroConfig(u"WZCSVC").IsEnabled(config->GetAdapter(), &zero_config) ==
            WG_STATUS_SUCCESS &&
        zero_config != 0) {
        WgHelper::ShowMessageBox(this, IDS_ZERO_CONFIG_CONTROLS, IDS_SHEET_CAPTION, MB_OK);
    }
    OnDisableOnLAN();
    VnTraceLine(u"VnAppPropSheet::OnTrayDisableOnLAN():Exit\n");
}

bool VnAppPropSheet::ReadRadioState(int32_t* state) {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->GetRadioState(config->GetAdapter(), *state);
}

void VnAppPropSheet::Trace(const char16_t* line) {
    VnTraceLine(u"%s", line);
}

bool VnAppPropSheet::MonitorAnswers() const {
    VnAppConfig* config = VnGetAppConfig();
    WgAdapterMonitor* monitor = config != nullptr ? config->GetMonitor() : nullptr;
    if (monitor == nullptr) {
        return false;
    }
    int rssi = 0;
    const WgStatus status = monitor->GetRSSI(&rssi);
    return status == WG_STATUS_SUCCESS ||
           (status == WG_STATUS_NOT_READY && monitor->GetSampleCount() > 0);
}

// A receive rate or mode the monitor cannot give (not associated, nothing received since the
// join) leaves the rate line or its suffix empty: the radio is on, so the tip is not the one of a
// disabled interface.
bool VnAppPropSheet::ReadTipFacts(VnTrayTipFacts* facts) {
    VnAppConfig* config = VnGetAppConfig();
    WgAdapterMonitor* monitor = config != nullptr ? config->GetMonitor() : nullptr;
    int radio = -1;
    if (monitor == nullptr || !MonitorAnswers() ||
        monitor->GetRadioEnableStatus(&radio) != WG_STATUS_SUCCESS || radio != 0) {
        return false;
    }
    WcAdapter* adapter = config->GetAdapter();
    facts->status_value = config->GetStatusValue(adapter);
    if (!config->GetSSID(adapter, facts->ssid)) {
        facts->ssid.Empty();
    }
    std::u16string text;
    if (monitor->GetLinkStatus(&text) == WG_STATUS_SUCCESS) {
        facts->link_status = text;
    }
    if (monitor->GetSignalStrength(&text) == WG_STATUS_SUCCESS) {
        facts->signal_strength = text;
    }
    if (monitor->GetRxRate(&text) == WG_STATUS_SUCCESS) {
        facts->receive_rate = text;
    }
    if (monitor->GetWirelessMode(&text) == WG_STATUS_SUCCESS) {
        facts->wireless_mode = text;
    }
    facts->adapter_name = config->GetAdapterName();
    config->GetIPAddress(adapter, facts->ip_address);
    config->GetActiveProfileName(adapter, facts->profile_name);
    int zero_config = 1;
    WgZeroConfig(u"WZCSVC").IsEnabled(adapter, &zero_config);
    facts->client_controls = zero_config == 0 && config->GetActiveSuppType() == 0;
    return true;
}
