/*
 * Answers the connection status window by forwarding each question to a VnClientStatusHost made
 * for that one call. Every method goes through Current(), which fetches the utility, adapter and
 * monitor from config_ again, so no such pointer is kept between calls. Two calls in a row may
 * therefore see different adapters.
 */
#include "vn_app_status_host.h"

#include "vn_app_config.h"

// A null config_ gives a host over three null pointers, so the forwarding methods need no null
// check of their own.
VnClientStatusHost VnAppStatusHost::Current() const {
    return config_ != nullptr ? VnClientStatusHost(config_->GetUtility(), config_->GetAdapter(),
                                                   config_->GetMonitor())
                              : VnClientStatusHost(nullptr, nullptr, nullptr);
}

bool VnAppStatusHost::HasAdapter() {
    return Current().HasAdapter();
}

bool VnAppStatusHost::HasMonitor() {
    return Current().HasMonitor();
}

VnMonitorTexts VnAppStatusHost::ReadMonitor() {
    return Current().ReadMonitor();
}

bool VnAppStatusHost::ZeroConfigEnabled() {
    return Current().ZeroConfigEnabled();
}

bool VnAppStatusHost::IsAPSActive(int* active) {
    return Current().IsAPSActive(active);
}

bool VnAppStatusHost::GetActiveProfileName(CString& name) {
    return Current().GetActiveProfileName(name);
}

bool VnAppStatusHost::GetIPAddress(CString& address) {
    return Current().GetIPAddress(address);
}

uint32_t VnAppStatusHost::ActiveClientSoftware() {
    return Current().ActiveClientSoftware();
}

int VnAppStatusHost::RadioTest() {
    return Current().RadioTest();
}

UINT VnAppStatusHost::AdapterBitmap() {
    return Current().AdapterBitmap();
}
