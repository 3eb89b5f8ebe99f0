// The connection status window's host over the client library.
#include "vn_client_status_host.h"

#include "vn_client_software.h"
#include "vn_link_status_page.h"

namespace {

// Taking the getter as a member pointer lets ReadMonitor treat all its texts alike: a getter that
// fails yields an empty string, whatever it left in the buffer. The monitor must not be null.
CString Text(WgStatus (WgAdapterMonitor::*getter)(std::u16string*), WgAdapterMonitor* monitor) {
    std::u16string text;
    return (monitor->*getter)(&text) == WG_STATUS_SUCCESS ? CString(text) : CString();
}

}  // namespace

// Having no adapter and failing to get its configuration both come back as null, so callers make a
// single check.
WcAdapterConfig* VnClientStatusHost::Config() {
    WcAdapter* const adapter = objects_().adapter;
    WcAdapterConfig* config = nullptr;
    return adapter != nullptr && adapter->GetAdapterConfig(&config, 0) == WC_STATUS_SUCCESS
               ? config
               : nullptr;
}

// The monitor answers the link, the signal and the network; the access point's name and address
// and the rates stay empty until it reports them.
VnMonitorTexts VnClientStatusHost::ReadMonitor() {
    // Fetched once and kept for the whole read, so the null check and the three getters concern
    // the same monitor even if the current one changes.
    WgAdapterMonitor* const monitor = objects_().monitor;
    VnMonitorTexts texts;
    if (monitor == nullptr) {
        return texts;
    }
    texts.link_status = Text(&WgAdapterMonitor::GetLinkStatus, monitor);
    texts.signal_strength = Text(&WgAdapterMonitor::GetSignalStrength, monitor);
    texts.network_name = Text(&WgAdapterMonitor::GetNetworkName, monitor);
    return texts;
}

// False covers three cases: the service is off, there is no adapter, or the query failed.
bool VnClientStatusHost::ZeroConfigEnabled() {
    WcAdapter* const adapter = objects_().adapter;
    int enabled = 0;
    return adapter != nullptr &&
           WgZeroConfig(u"WZCSVC").IsEnabled(adapter, &enabled) == WG_STATUS_SUCCESS &&
           enabled != 0;
}

bool VnClientStatusHost::IsAPSActive(int* active) {
    WcAdapterConfig* config = Config();
    return config != nullptr && config->IsAPSActive(active) == WC_STATUS_SUCCESS;
}

// On failure the caller's string is left as it was.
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
    WcAdapter* const adapter = objects_().adapter;
    WcIpInfo* info = nullptr;
    if (adapter == nullptr || adapter->GetIpInfo(&info) != WC_STATUS_SUCCESS || info == nullptr) {
        return false;
    }
    WuIp6Address ip;
    const bool read = info->GetIPAddress(&ip) == WC_STATUS_SUCCESS;
    // The information object is released as soon as the address has been read, whether or not the
    // read succeeded. The text is then made from the local copy in ip.
    info->Release();
    address = ip.ToString();
    return read;
}

uint32_t VnClientStatusHost::ActiveClientSoftware() {
    return VnActiveClientSoftware();
}

int VnClientStatusHost::RadioTest() {
    // One call supplies both pointers, so the adapter and monitor come from the same moment; two
    // calls could straddle an adapter change.
    const VnStatusObjects objects = objects_();
    WcAdapter* const adapter = objects.adapter;
    WgAdapterMonitor* const monitor = objects.monitor;
    int state = WC_RADIO_SW_DISABLED;
    const bool on = adapter != nullptr && monitor != nullptr &&
                    monitor->GetRadioEnableStatus(&state) == WG_STATUS_SUCCESS &&
                    state == WC_RADIO_ON;
    // The result is reversed from what a truth value suggests: 0 means the radio is on, and 1
    // means it is off, unreadable or without an adapter or monitor.
    return on ? 0 : 1;
}

// The Current Status page's picture of the adapter.
UINT VnClientStatusHost::AdapterBitmap() {
    const VnStatusObjects objects = objects_();
    WcAdapter* const adapter = objects.adapter;
    WcAdapterDriver* driver = nullptr;
    WcDeviceInfo info;
    // The tests run in order, each needing the one before: the adapter gives the driver, and the
    // driver fills info. A failure at any step returns 0 in place of a picture ID.
    if (adapter == nullptr || adapter->GetAdapterDriver(&driver, 0) != WC_STATUS_SUCCESS ||
        driver == nullptr || driver->GetDeviceInfo(&info) != WC_STATUS_SUCCESS) {
        return 0;
    }
    return static_cast<UINT>(VnAdapterPictureId(objects.utility, adapter, info));
}
