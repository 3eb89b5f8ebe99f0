// The connection status window's host over the client library and the adapter's monitor.
#pragma once

#include "guicore/guicore.h"
#include "vn_connection_status_dlg.h"

class VnClientStatusHost : public VnConnectionStatusHost {
public:
    // The adapter's picture in the program's resources.
    static constexpr UINT kAdapterBitmap = 170;

    // Any of them may be null; they stay the caller's.
    VnClientStatusHost(WcAdapter* adapter, WgAdapterMonitor* monitor)
        : adapter_(adapter), monitor_(monitor) {}

    bool HasAdapter() override { return adapter_ != nullptr; }
    bool HasMonitor() override { return monitor_ != nullptr; }
    VnMonitorTexts ReadMonitor() override;
    bool ZeroConfigEnabled() override;
    bool IsAPSActive(int* active) override;
    bool GetActiveProfileName(CString& name) override;
    bool GetIPAddress(CString& address) override;
    uint32_t ActiveClientSoftware() override;
    int RadioTest() override;
    UINT AdapterBitmap() override { return kAdapterBitmap; }

private:
    WcAdapterConfig* Config();

    WcAdapter* const adapter_;
    WgAdapterMonitor* const monitor_;
};
