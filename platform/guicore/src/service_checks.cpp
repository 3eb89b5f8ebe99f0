// The service checks on the service control manager and the zero-configuration flag.
#include <algorithm>
#include <optional>

#include "guicore/guicore.h"
#include "services/services.h"

namespace {

// A service handle closed on every path.
struct ServiceHandle {
    SC_HANDLE value = nullptr;
    ~ServiceHandle() {
        if (value != nullptr) {
            CloseServiceHandle(value);
        }
    }
};

// No value covers a refused manager, an unknown service and a failed query alike, so callers
// cannot tell them apart. The service handle is declared after the manager's and is therefore
// closed first.
std::optional<DWORD> ServiceState(const std::u16string& name) {
    ServiceHandle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    ServiceHandle service{manager.value != nullptr
                              ? OpenServiceW(manager.value, name.c_str(), SERVICE_QUERY_STATUS)
                              : nullptr};
    SERVICE_STATUS status{};
    if (service.value == nullptr || !QueryServiceStatus(service.value, &status)) {
        return std::nullopt;
    }
    return status.dwCurrentState;
}

std::u16string AdapterKey(WcAdapter* adapter) {
    std::u16string name;
    if (adapter == nullptr || adapter->GetName(&name) != WC_STATUS_SUCCESS) {
        return {};
    }
    // A backslash separates registry keys, so one left in the name would lead to a deeper key.
    std::replace(name.begin(), name.end(), u'\\', u'#');
    return std::u16string(WC_ADAPTERS_PATH) + u"\\" + name;
}

}  // namespace

int WgWindowsService::IsInstalled() const {
    return ServiceState(name_).has_value() ? 1 : 0;
}

int WgWindowsService::IsRunning() const {
    // An empty optional never equals a state, so a service that cannot be queried counts as not
    // running.
    return ServiceState(name_) == SERVICE_RUNNING ? 1 : 0;
}

WgStatus WgZeroConfig::IsEnabled(WcAdapter* adapter, int* enabled) const {
    const std::u16string key = AdapterKey(adapter);
    // An empty key means a null adapter or one whose name could not be read.
    if (key.empty() || enabled == nullptr) {
        return WG_STATUS_FAILURE;
    }
    WgRegKey config;
    DWORD flag = 1;  // the service takes every adapter that is not switched off
    // A missing key or value leaves the flag at 1, because GetValue writes only on success.
    if (config.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, key)) {
        config.GetValue(u"ZeroConfig", &flag);
    }
    *enabled = IsRunning() && flag != 0 ? 1 : 0;
    return WG_STATUS_SUCCESS;
}

// The write goes through the adapter, while IsEnabled reads the registry itself.
WgStatus WgZeroConfig::SetEnabled(WcAdapter* adapter, int enabled) const {
    return adapter != nullptr && adapter->SetZeroConfigEnabled(enabled) == WC_STATUS_SUCCESS
               ? WG_STATUS_SUCCESS
               : WG_STATUS_FAILURE;
}
