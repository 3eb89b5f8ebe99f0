// The main sheet's dialogs of the Options menu: scan list columns and display settings.
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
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
    if (monitor != nullptr) {
        monitor->GetMonitorState(&dialog.state_);
    }
    if (dialog.DoModal() == IDOK && monitor != nullptr) {
        monitor->SetMonitorState(dialog.state_);
    }
}
