// The connection status window's host for the running utility: it asks the client-library layer
// for the current adapter and monitor at every read, so the window follows removals and
// insertions.
#pragma once

#include "vn_client_status_host.h"

class VnAppConfig;

class VnAppStatusHost : public VnConnectionStatusHost {
public:
    // `config` may be null (no client-library layer); it outlives the host.
    explicit VnAppStatusHost(VnAppConfig* config) : config_(config) {}

    bool HasAdapter() override;
    bool HasMonitor() override;
    VnMonitorTexts ReadMonitor() override;
    bool ZeroConfigEnabled() override;
    bool IsAPSActive(int* active) override;
    bool GetActiveProfileName(CString& name) override;
    bool GetIPAddress(CString& address) override;
    uint32_t ActiveClientSoftware() override;
    int RadioTest() override;
    UINT AdapterBitmap() override;

private:
    // The host over what the layer holds now.
    VnClientStatusHost Current() const;

    VnAppConfig* const config_;
};
