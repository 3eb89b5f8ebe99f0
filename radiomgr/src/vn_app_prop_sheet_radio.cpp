// The main sheet's radio switch: a radio that is off (software, hardware or both) is switched on,
// one that is on is switched off; the user is told which, unless the wired-LAN rule is active.
#include "app_ids.h"
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_trace.h"
#include "win32/thread.h"

namespace {

constexpr int kStateReads = 30;

// Reads the radio state until it is `target`, at most kStateReads times, sleeping after every
// other read; the last state read.
int32_t WaitForRadioState(VnAppConfig& config, int32_t target) {
    int32_t state = -1;
    for (int read = 0; read < kStateReads; ++read) {
        config.GetRadioState(config.GetAdapter(), state);
        if (state == target) {
            break;
        }
        if (read % 2 == 1) {
            Sleep(100);
        }
    }
    return state;
}

}  // namespace

bool VnRadioIsOff(int32_t state) {
    return state == WC_RADIO_SW_DISABLED || state == WC_RADIO_HW_DISABLED ||
           state == WC_RADIO_SW_HW_DISABLED;
}

std::optional<int32_t> VnRadioSwitchTarget(bool read, int32_t state) {
    if (!read) {
        return std::nullopt;
    }
    return VnRadioIsOff(state) ? WC_RADIO_ON : WC_RADIO_SW_DISABLED;
}

CString VnAppPropSheet::ToggleRadio() {
    VnAppConfig* config = VnGetAppConfig();
    if (config == nullptr) {
        return {};
    }
    CString name;
    config->GetName(config->GetAdapter(), name);
    int32_t state = -1;
    const bool read = config->GetRadioState(config->GetAdapter(), state) != 0;
    const std::optional<int32_t> target = VnRadioSwitchTarget(read, state);
    if (!target) {
        last_radio_state_ = -1;
        return {};
    }
    const bool off = *target == WC_RADIO_ON;
    UINT message_id = 0;
    if (config->SetRadioState(config->GetAdapter(), *target)) {
        state = WaitForRadioState(*config, *target);
        message_id = off ? IDS_RADIO_ENABLED : IDS_RADIO_DISABLED;
    } else {
        message_id = off ? IDS_RADIO_NOT_ENABLED : IDS_RADIO_NOT_DISABLED;
    }
    last_radio_state_ = state;
    CString format;
    format.LoadString(message_id);
    CString message;
    message.Format(format, static_cast<const WCHAR*>(name));
    return message;
}

void VnAppPropSheet::OnToggleRadio() {
    radio_toggle_busy_ = 1;
    CWaitCursor wait;
    const CString message = ToggleRadio();
    Sleep(500);
    VnAppConfig* config = VnGetAppConfig();
    if (!message.IsEmpty() && config != nullptr &&
        config->GetPolicy(VN_POLICY_DISABLE_ON_LAN) == 0) {
        WgHelper::ShowMessageBox(this, message, IDS_SHEET_CAPTION, 0);
    }
    if (event_target_ != nullptr && event_target_->m_hWnd != nullptr && last_radio_state_ != -1) {
        event_target_->SendMessage(VnAdapterStatusEventMessage(), 1,
                                   last_radio_state_ != 0 ? 2 : 3);
    }
    radio_toggle_busy_ = 0;
    RefreshActivePage();
}
