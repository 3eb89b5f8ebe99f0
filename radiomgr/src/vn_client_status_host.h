// The connection status window's host over the client library and the adapter's monitor.
#pragma once

#include <functional>

#include "guicore/guicore.h"
#include "vn_connection_status_dlg.h"

// The objects the host reads, asked for at every read (the current adapter may change while the
// window is open); any of them may be null.
struct VnStatusObjects {
    WcUtility* utility = nullptr;
    WcAdapter* adapter = nullptr;
    WgAdapterMonitor* monitor = nullptr;
};

class VnClientStatusHost : public VnConnectionStatusHost {
public:
    explicit VnClientStatusHost(std::function<VnStatusObjects()> objects)
        : objects_(std::move(objects)) {}

    bool HasAdapter() override { return objects_().adapter != nullptr; }
    bool HasMonitor() override { return objects_().monitor != nullptr; }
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

    const std::function<VnStatusObjects()> objects_;
};
