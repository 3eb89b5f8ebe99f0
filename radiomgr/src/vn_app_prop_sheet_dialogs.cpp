// The main sheet's dialogs of the Options menu: scan list columns, display settings, the client
// software choice and its switch.
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_client_select_dlg.h"
#include "vn_display_settings_dlg.h"
#include "vn_scan_columns_dlg.h"

void VnAppPropSheet::OnScanListSettings() {
    VnScanColumnsDlg dialog(this);
    dialog.DoModal();
}

// The monitor's display state (a default one without a monitor) edited and handed back.
void VnAppPropSheet::OnDisplaySettings() {
    VnAppConfig* config = VnGetAppConfig();
    WgAdapterMonitor* monitor = config != nullptr ? config->GetMonitor() : nullptr;
    VnDisplaySettingsDlg dialog(this);
    // Without a monitor the dialog still opens on its default state, and OK then changes nothing.
    if (monitor != nullptr) {
        monitor->GetMonitorState(&dialog.state_);
    }
    if (dialog.DoModal() == IDOK && monitor != nullptr) {
        monitor->SetMonitorState(dialog.state_);
    }
}

void VnAppPropSheet::OnSelectClientSoftware() {
    ShowClientSelect(0);
}

void VnAppPropSheet::ShowClientSelect(int show_check_box) {
    VnAppConfig* config = VnGetAppConfig();
    if (client_select_open_ || config == nullptr) {
        return;
    }
    // Set before the dialog exists, because DoModal dispatches messages and a nested request must
    // return at the test above.
    client_select_open_ = true;
    const uint32_t current = config->GetActiveSuppType();
    VnClientSelectDlg dialog(config->GetRoot(), this);
    dialog.SetSelection(current);
    dialog.vendor_mode_ = static_cast<uint32_t>(vendor_);
    dialog.show_check_box_ = show_check_box;
    const bool chosen = dialog.DoModal() == IDOK;
    // Cleared before the switch starts: the flag covers the choice dialog, not the progress dialog
    // that may follow.
    client_select_open_ = false;
    if (chosen && dialog.GetSelection() != current) {
        SwitchClientSoftware(dialog.GetSelection());
    }
}

// The type is the command id minus 33306, so 33307 asks for type 1. Choosing the type already
// active does nothing.
void VnAppPropSheet::OnSelectClientFromMenu(UINT id) {
    VnAppConfig* config = VnGetAppConfig();
    if (config != nullptr && id - 33306 != config->GetActiveSuppType()) {
        SwitchClientSoftware(id - 33306);
    }
}

// The new type is stored before the progress dialog gets it as its target. Without a configuration
// nothing is stored, yet the dialog still runs.
void VnAppPropSheet::SwitchClientSoftware(uint32_t type) {
    if (VnAppConfig* config = VnGetAppConfig()) {
        config->SetActiveSupplicant(type);
    }
    VnClientSelectProgressDlg progress(this);
    progress.SetTarget(type);
    progress.DoModal();
}
