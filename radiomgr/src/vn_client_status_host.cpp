// The connection status window's host over the client library.
#include "vn_client_status_host.h"

#include "vn_client_software.h"
#include "vn_link_status_page.h"

namespace {

CString Text(WgStatus (WgAdapterMonitor::*getter)(std::u16string*), WgAdapterMonitor* monitor) {
    std::u16string text;
    return (monitor->*getter)(&text) == WG_STATUS_SUCCESS ? CString(text) : CString();
}

}  // namespace

WcAdapterConfig* VnClientStatusHost::Config() {
    WcAdapterConfig* config = nullptr;
    return adapter_ != nullptr && adapter_->GetAdapterConfig(&config, 0) == WC_STATUS_SUCCESS
               ? config
               : nullptr;
}

// The monitor answers the link, the signal and the network; the access point's name and address
// and the rates stay empty until it reports them.
VnMonitorTexts VnClientStatusHost::ReadMonitor() {
    VnMonitorTexts texts;
    texts.link_status = Text(&WgAdapterMonitor::GetLinkStatus, monitor_);
    texts.signal_strength = Text(&WgAdapterMonitor::GetSignalStrength, monitor_);
    texts.network_name = Text(&WgAdapterMonitor::GetNetworkName, monitor_);
    return texts;
}

bool VnClientStatusHost::ZeroConfigEnabled() {
    int enabled = 0;
    return adapter_ != nullptr &&
           WgZeroConfig(u"WZCSVC").IsEnabled(adapter_, &enabled) == WG_STATUS_SUCCESS &&
           enabled != 0;
}

bool VnClientStatusHost::IsAPSActive(int* active) {
    WcAdapterConfig* config = Config();
    return config != nullptr && config->IsAPSActive(active) == WC_STATUS_SUCCESS;
}

bool VnClientStatusHost::GetActiveProfileName(CString& name) {
    WcAdapterConfig* config = Config();
    std::u16string text;
    if (config == nullptr || config->GetActiveProfileName(&text) != WC_STATUS_SUCCESS) {
        return false;
    }
    name = text;
    return true;
}

bool VnClientStatusHost::GetIPAddress(CString& address) {
    WcIpInfo* info = nullptr;
    if (adapter_ == nullptr || adapter_->GetIpInfo(&info) != WC_STATUS_SUCCESS || info == nullptr) {
        return false;
    }
    WuIp6Address ip;
    const bool read = info->GetIPAddress(&ip) == WC_STATUS_SUCCESS;
    info->Release();
    address = ip.ToString();
    return read;
}

uint32_t VnClientStatusHost::ActiveClientSoftware() {
    return VnActiveClientSoftware();
}

int VnClientStatusHost::RadioTest() {
    int state = WC_RADIO_SW_DISABLED;
    const bool on = adapter_ != nullptr && monitor_ != nullptr &&
                    monitor_->GetRadioEnableStatus(&state) == WG_STATUS_SUCCESS &&
                    state == WC_RADIO_ON;
    return on ? 0 : 1;
}

// The Current Status page's picture of the adapter.
UINT VnClientStatusHost::AdapterBitmap() {
    WcAdapterDriver* driver = nullptr;
    WcDeviceInfo info;
    if (adapter_ == nullptr || adapter_->GetAdapterDriver(&driver, 0) != WC_STATUS_SUCCESS ||
        driver == nullptr || driver->GetDeviceInfo(&info) != WC_STATUS_SUCCESS) {
        return 0;
    }
    return static_cast<UINT>(VnAdapterPictureId(utility_, adapter_, info));
}
