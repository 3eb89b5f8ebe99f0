// VnAppConfig's wrappers around the client library's adapter, driver and configuration calls:
// each answers nonzero for success and traces its failure.
#include "vn_app_config.h"
#include "vn_trace.h"

namespace {

// Passes the outcome through as 1 or 0 and writes the line on failure. The text is handed over as
// the trace format without arguments, so it must not contain a percent conversion.
int Traced(bool ok, const WCHAR* failure) {
    if (!ok) {
        VnTraceLine(failure);
    }
    return ok ? 1 : 0;
}

}  // namespace

// The argument is only tested for null; the name comes from the selected adapter_. Most wrappers
// below follow this pattern, so passing another adapter does not redirect the call. On failure the
// caller's text is unchanged.
int VnAppConfig::GetName(WcAdapter* adapter, CString& name) {
    std::u16string text;
    const bool ok =
        adapter != nullptr && adapter_ != nullptr && adapter_->GetName(&text) == WC_STATUS_SUCCESS;
    if (ok) {
        name = text;
    }
    return Traced(ok, u"Failed GetName()\n");
}

int VnAppConfig::GetMacAddress(WcAdapter* adapter, CString& mac) {
    WuMacAddress address;
    const bool ok = adapter != nullptr && adapter_ != nullptr &&
                    adapter_->GetMacAddress(&address) == WC_STATUS_SUCCESS;
    if (ok) {
        mac = address.ToString();
    }
    return Traced(ok, u"Failed GetMacAddress()\n");
}

// Works in two steps: the adapter hands out an information object, and that object fills the
// address.
int VnAppConfig::GetIPAddress(WcAdapter* adapter, CString& address) {
    WcIpInfo* info = nullptr;
    WuIp6Address ip;
    bool ok = adapter != nullptr && adapter_ != nullptr &&
              adapter_->GetIpInfo(&info) == WC_STATUS_SUCCESS && info != nullptr;
    if (ok) {
        ok = info->GetIPAddress(&ip) == WC_STATUS_SUCCESS;
    }
    // Released whenever it was obtained, including when reading the address from it failed. The
    // address lives in its own local object and can still be converted afterwards.
    if (info != nullptr) {
        info->Release();
    }
    if (ok) {
        address = ip.ToString();
    }
    return Traced(ok, u"Failed GetIPAddress()\n");
}

// The library writes straight into the caller's variable, so it should hold a sensible value
// beforehand in case the call fails.
int VnAppConfig::GetState(WcAdapter* adapter, uint32_t& state) {
    return Traced(adapter != nullptr && adapter_ != nullptr &&
                      adapter_->GetState(&state) == WC_STATUS_SUCCESS,
                  u"Failed GetState()\n");
}

int VnAppConfig::IsAPSActive(WcAdapter* adapter, int& active) {
    return Traced(adapter != nullptr && adapter_config_ != nullptr &&
                      adapter_config_->IsAPSActive(&active) == WC_STATUS_SUCCESS,
                  u"Failed IsAPSActive()\n");
}

int VnAppConfig::GetActiveProfileName(WcAdapter* adapter, CString& name) {
    // Cleared first, so unlike GetName a failure leaves an empty text rather than the previous
    // one.
    name.Empty();
    std::u16string text;
    const bool ok = adapter != nullptr && adapter_config_ != nullptr &&
                    adapter_config_->GetActiveProfileName(&text) == WC_STATUS_SUCCESS;
    if (ok) {
        name = text;
    }
    return Traced(ok, u"Failed GetActiveProfileName()\n");
}

// Resolves in two steps: the configuration gives the active profile's name, then the profile
// manager looks that name up. A null output pointer returns 0 without a trace; otherwise the
// output is null on each failure, even if the lookup wrote to it.
int VnAppConfig::GetActiveProfile(WcAdapter* adapter, WcProfile** profile) {
    if (profile == nullptr) {
        return 0;
    }
    *profile = nullptr;
    std::u16string name;
    const bool ok = adapter != nullptr && adapter_config_ != nullptr &&
                    profile_manager_ != nullptr &&
                    adapter_config_->GetActiveProfileName(&name) == WC_STATUS_SUCCESS &&
                    profile_manager_->GetProfileByName(profile, name) == WC_STATUS_SUCCESS &&
                    *profile != nullptr;
    if (!ok) {
        *profile = nullptr;
    }
    return Traced(ok, u"Failed GetActiveProfile()\n");
}

// A null profile gets its own trace line, so the log tells a missing argument apart from a refused
// call.
int VnAppConfig::SetActiveProfile(WcAdapter* adapter, WcProfile* profile, int mode) {
    if (profile == nullptr) {
        VnTraceLine(u"Failed SetActiveProfile(). Profile Null\n");
        return 0;
    }
    return Traced(adapter != nullptr && adapter_config_ != nullptr &&
                      adapter_config_->SetActiveProfile(profile, mode) == WC_STATUS_SUCCESS,
                  u"Failed SetActiveProfile()\n");
}

// Selects by name without looking the profile up here; whether the name is acceptable is left to
// the configuration's answer.
int VnAppConfig::SetActiveProfile(WcAdapter* adapter, const CString& name, int mode) {
    return Traced(adapter != nullptr && adapter_config_ != nullptr &&
                      adapter_config_->SetActiveProfile(name.str(), mode) == WC_STATUS_SUCCESS,
                  u"Failed SetActiveProfile()\n");
}

// Goes through the selected adapter's configuration and, like SetActiveProfile, reports a null
// profile separately.
int VnAppConfig::ClearCachedCredentials(WcAdapter* adapter, WcProfile* profile) {
    if (profile == nullptr) {
        VnTraceLine(u"Failed ClearCachedCredentials(). Profile Null\n");
        return 0;
    }
    return Traced(adapter != nullptr && adapter_config_ != nullptr &&
                      adapter_config_->ClearCachedCredentials(profile) == WC_STATUS_SUCCESS,
                  u"Failed ClearCachedCredentials()\n");
}

namespace {

// A driver call that fills a text.
template <class Call>
int DriverText(WcAdapterDriver* driver, WcAdapter* adapter, CString& out, Call call,
               const WCHAR* failure) {
    // The call fills a local text that is copied out only on success, so a failed read leaves the
    // caller's value as it was. The null tests come before the call, which lets the lambdas use
    // the driver without checking it.
    std::u16string text;
    const bool ok = adapter != nullptr && driver != nullptr && call(driver, &text) == 0;
    if (ok) {
        out = text;
    }
    return Traced(ok, failure);
}

}  // namespace

// The lambda only picks the driver method; null tests, copying and tracing are shared in
// DriverText, as for the four text readers that follow.
int VnAppConfig::GetDriverFileVersionStr(WcAdapter* adapter, CString& version) {
    return DriverText(
        driver_, adapter, version,
        [](WcAdapterDriver* d, std::u16string* t) { return d->GetDriverFileVersionStr(t); },
        u"Failed GetDriverFileVersionStr()\n");
}

int VnAppConfig::GetDriverFilePath(WcAdapter* adapter, CString& path) {
    return DriverText(
        driver_, adapter, path,
        [](WcAdapterDriver* d, std::u16string* t) { return d->GetDriverFilePath(t); },
        u"Failed GetDriverFilePath()\n");
}

int VnAppConfig::GetSerialNumber(WcAdapter* adapter, CString& serial) {
    return DriverText(
        driver_, adapter, serial,
        [](WcAdapterDriver* d, std::u16string* t) { return d->GetSerialNumber(t); },
        u"Failed GetSerialNumber()\n");
}

int VnAppConfig::GetCountry(WcAdapter* adapter, CString& country) {
    return DriverText(
        driver_, adapter, country,
        [](WcAdapterDriver* d, std::u16string* t) { return d->GetCountry(t); },
        u"Failed GetCountry()\n");
}

// StatusEventText passes a fresh text here and ignores the result, so a failed read puts an empty
// network name into its message.
int VnAppConfig::GetSSID(WcAdapter* adapter, CString& ssid) {
    return DriverText(
        driver_, adapter, ssid, [](WcAdapterDriver* d, std::u16string* t) { return d->GetSSID(t); },
        u"Failed GetSSID()\n");
}

// The three pointers go to the driver unchanged, without a null test of their own.
int VnAppConfig::GetDriverFileTimes(WcAdapter* adapter, FILETIME* created, FILETIME* modified,
                                    FILETIME* accessed) {
    return Traced(adapter != nullptr && driver_ != nullptr &&
                      driver_->GetDriverFileTimes(created, modified, accessed) == WC_STATUS_SUCCESS,
                  u"Failed GetDriverFileTimes()\n");
}

int VnAppConfig::GetAuthAlgorithm(WcAdapter* adapter, uint32_t& algorithm) {
    return Traced(adapter != nullptr && driver_ != nullptr &&
                      driver_->GetAuthAlgorithm(&algorithm) == WC_STATUS_SUCCESS,
                  u"Failed GetAuthAlgorithm()\n");
}

int VnAppConfig::GetDeviceInfo(WcAdapter* adapter, WcDeviceInfo& info) {
    return Traced(adapter != nullptr && driver_ != nullptr &&
                      driver_->GetDeviceInfo(&info) == WC_STATUS_SUCCESS,
                  u"Failed GetDeviceInfo()\n");
}

// Asks the driver, whereas IsAdapterNotReady takes the radio status from the monitor.
int VnAppConfig::GetRadioState(WcAdapter* adapter, int32_t& state) {
    return Traced(adapter != nullptr && driver_ != nullptr &&
                      driver_->GetRadioState(&state) == WC_STATUS_SUCCESS,
                  u"Failed GetRadioState()\n");
}

// The result tells only whether the driver accepted the request; the new state is not read back.
int VnAppConfig::SetRadioState(WcAdapter* adapter, int32_t state) {
    return Traced(adapter != nullptr && driver_ != nullptr &&
                      driver_->SetRadioState(state) == WC_STATUS_SUCCESS,
                  u"Failed SetRadioState()\n");
}

int VnAppConfig::RefreshBSSISList(WcAdapter* adapter) {
    return Traced(adapter != nullptr && driver_ != nullptr &&
                      driver_->RefreshBSSISList() == WC_STATUS_SUCCESS,
                  u"Failed RefreshBSSISList()\n");
}

// The driver returns the level itself rather than a status, so success here means only that a
// driver was present. Without one, level is unchanged.
int VnAppConfig::SignalStrength(WcAdapter* adapter, int32_t rssi, uint32_t& level) {
    const bool ok = adapter != nullptr && driver_ != nullptr;
    if (ok) {
        level = driver_->SignalStrength(rssi);
    }
    return Traced(ok, u"Failed SignalStrength()\n");
}

// The driver's status is itself the answer. A result of 0 covers both an unsupported feature and a
// missing selection, with the same trace line.
int VnAppConfig::GetQosSupport(WcAdapter* adapter) {
    return Traced(adapter != nullptr && adapter_ != nullptr && driver_ != nullptr &&
                      driver_->GetQosSupport() == WC_STATUS_SUCCESS,
                  u"No supporting QoS\n");
}

// Asks the driver nothing: it is 1 when the argument is not null and an adapter and driver are
// currently selected.
int VnAppConfig::IsDriverUp(WcAdapter* adapter) {
    return Traced(adapter != nullptr && adapter_ != nullptr && driver_ != nullptr,
                  u"Failed IsDriverUp()\n");
}

// Returns 0 without a complete selection, which a caller cannot tell from a driver value of 0.
// Nothing is traced.
uint32_t VnAppConfig::QueryDriverValue(WcAdapter* adapter) {
    return adapter != nullptr && adapter_ != nullptr && driver_ != nullptr
               ? driver_->QueryDriverValue()
               : 0;
}

// Passes the caller's adapter on to the utility object and does not need a selected one. The
// structure starts zeroed and the version must exceed 2: version 2 gives 0, version 3 gives 1.
int VnAppConfig::HasExtendedCapability(WcAdapter* adapter) {
    WcCapabilities capabilities{};
    return utility_ != nullptr &&
                   utility_->GetCapabilities(adapter, &capabilities) == WC_STATUS_SUCCESS &&
                   capabilities.version > 2
               ? 1
               : 0;
}

// The answer is inverted, and doubt counts as not ready: a missing manager or monitor, a failed
// call, no adapters or a radio that is not on all give 1.
int VnAppConfig::IsAdapterNotReady(WcAdapter* /*adapter*/) {
    int count = 0;
    // Preset to -1, a starting value that the monitor replaces when it reports the radio status.
    int radio = -1;
    const bool ready = adapter_manager_ != nullptr && monitor_ != nullptr &&
                       adapter_manager_->GetAdapterCount(&count) == WC_STATUS_SUCCESS &&
                       count > 0 && monitor_->GetRadioEnableStatus(&radio) == WG_STATUS_SUCCESS &&
                       radio == WC_RADIO_ON;
    return ready ? 0 : 1;
}

// Counts through the manager's own walk, so the position is valid only while the set of profiles
// and their order stay the same. An empty list ends before the active profile is looked up and
// writes no trace.
int VnAppConfig::GetActiveProfileIndex(WcAdapter* adapter) {
    int count = 0;
    if (profile_manager_ == nullptr ||
        profile_manager_->GetProfileCount(&count) != WC_STATUS_SUCCESS || count == 0) {
        return -1;
    }
    WcProfile* active = nullptr;
    if (!GetActiveProfile(adapter, &active)) {
        VnTraceLine(u"Could not get Active Profile\n");
        return -1;
    }
    WcProfile* profile = nullptr;
    if (profile_manager_->GetFirstProfile(&profile) != WC_STATUS_SUCCESS) {
        return -1;
    }
    for (int position = 0; position < count; ++position) {
        // The first profile is already in hand, so the walk advances only from position 1 on. With
        // three profiles and the last one active, it advances twice and returns 2. The count
        // bounds the loop.
        if (position > 0 && profile_manager_->GetNextProfile(&profile) != WC_STATUS_SUCCESS) {
            return -1;
        }
        // Compares addresses, not names, so a match needs the walk to give the same object as the
        // lookup by name.
        if (profile == active) {
            return position;
        }
    }
    return -1;
}

// Reads the selected adapter whatever is passed, and gives 0 when there is none.
uint32_t VnAppConfig::GetStatusValue(WcAdapter* /*adapter*/) {
    return adapter_ != nullptr ? adapter_->GetStatusValue() : 0;
}

// Gives 0 both for a missing adapter and for a refused call, without a trace line.
int VnAppConfig::SetZeroConfigEnabled(int value) {
    return adapter_ != nullptr && adapter_->SetZeroConfigEnabled(value) == WC_STATUS_SUCCESS ? 1
                                                                                             : 0;
}

int VnAppConfig::SetDiagnosticChannel(int enable, const CString& profile, int seconds) {
    return adapter_ != nullptr && adapter_->SetDiagnosticChannel(enable, profile.str(), seconds) ==
                                      WC_STATUS_SUCCESS
               ? 1
               : 0;
}

// Only types 0, 1 and 2 reach the adapter. A type of 3 or more returns 0 without a call, and
// because the value is unsigned, a converted negative number is refused too.
int VnAppConfig::SetActiveSupplicant(uint32_t type) {
    return adapter_ != nullptr && type < 3 &&
                   adapter_->SetActiveSupplicant(type) == WC_STATUS_SUCCESS
               ? 1
               : 0;
}
