// The main sheet's client software choice: the choice dialog (offered after a launch when the
// vendor asks for it, or from the menu), the switch with its progress dialog, and the menu's
// direct choices.
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_client_select_dlg.h"

namespace {

constexpr UINT kFirstClientCommand = 33306;

}  // namespace

void VnAppPropSheet::ShowClientSelect(int show_check_box) {
    VnAppConfig* config = VnGetAppConfig();
    if (client_select_open_ || config == nullptr) {
        return;
    }
    client_select_open_ = true;
    VnApp* app = VnGetApp();
    VnClientSelectDlg dialog(app != nullptr ? app->GetClientcore() : nullptr, this);
    const uint32_t current = config->GetActiveSuppType();
    dialog.SetSelection(current);
    dialog.vendor_mode_ = static_cast<uint32_t>(vendor_);
    dialog.show_check_box_ = show_check_box;
    if (dialog.DoModal() == IDOK && dialog.GetSelection() != current) {
        SwitchClientSoftware(dialog.GetSelection());
    }
    client_select_open_ = false;
}

void VnAppPropSheet::SwitchClientSoftware(uint32_t type) {
    VnAppConfig* config = VnGetAppConfig();
    if (config == nullptr) {
        return;
    }
    config->SetActiveSupplicant(type);
    VnClientSelectProgressDlg progress(this);
    progress.SetTarget(type);
    progress.DoModal();
}

void VnAppPropSheet::OnSelectClientSoftware() {
    ShowClientSelect(0);
}

void VnAppPropSheet::OnSelectClientFromMenu(UINT id) {
    VnAppConfig* config = VnGetAppConfig();
    const uint32_t type = id - kFirstClientCommand;
    if (config != nullptr && type != config->GetActiveSuppType()) {
        SwitchClientSoftware(type);
    }
}
