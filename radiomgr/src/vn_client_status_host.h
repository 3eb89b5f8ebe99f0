// The connection status window's host over the client library and the adapter's monitor.
#pragma once

#include "guicore/guicore.h"
#include "vn_connection_status_dlg.h"

class VnClientStatusHost : public VnConnectionStatusHost {
public:
    // Any of them may be null; they stay the caller's.
    VnClientStatusHost(WcUtility* utility, WcAdapter* adapter, WgAdapterMonitor* monitor)
        : utility_(utility), adapter_(adapter), monitor_(monitor) {}

    bool HasAdapter() override { return adapter_ != nullptr; }
    bool HasMonitor() override { return monitor_ != nullptr; }
    VnMonitorTexts ReadMonitor() override;
    bool ZeroConfigEnabled() override;
    bool IsAPSActive(int* active) override;
    bool GetActiveProfileName(CString& name) override;
    bool GetIPAddress(CString& address) override;
    uint32_t ActiveClientSoftware() override;
    int RadioTest() override;
    UINT AdapterBitmap() override;

private:
    WcAdapterConfig* Config();

    WcUtility* const utility_;
    WcAdapter* const adapter_;
    WgAdapterMonitor* const monitor_;
};
