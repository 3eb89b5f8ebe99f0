/*
 * Answers yes-or-no questions about the diagnostic channel and walks a copied list of profiles.
 * The adapter questions ask the adapter or its driver at each call, while the profile list is
 * fixed in the constructor. The walk's position is kept in the object without a lock, so two walks
 * at once would disturb each other.
 */
#include "diagnostics.h"

#include "registry_key.h"

namespace clientcore {

WcStatus DiagnosticProfile::GetName(std::u16string* name) {
    if (name == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *name = name_;
    return WC_STATUS_SUCCESS;
}

WcStatus DiagnosticProfile::GetSsid(std::u16string* ssid) {
    if (ssid == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *ssid = ssid_;
    return WC_STATUS_SUCCESS;
}

// Without an adapter the profile list stays empty too, even when a profile manager is given.
Diagnostics::Diagnostics(WcAdapter* adapter, WcProfileManager* profiles) : adapter_(adapter) {
    if (adapter == nullptr || profiles == nullptr) {
        return;
    }
    WcProfile* profile = nullptr;
    for (WcStatus walk = profiles->GetFirstProfile(&profile); walk == WC_STATUS_SUCCESS;
         walk = profiles->GetNextProfile(&profile)) {
        WcProfileData data;
        if (profile != nullptr && profile->GetData(&data) == WC_STATUS_SUCCESS) {
            // Just the first SSID of each profile is copied.
            profiles_.emplace_back(data.name, data.ssids[0]);
        }
    }
}

// The answer goes into `out` as 1 or 0; the status tells only whether there was a place to put it.
// A failed query therefore reads as "no", not as an error.
WcStatus Diagnostics::Answer(int* out, bool value) {
    if (out == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *out = value ? 1 : 0;
    return WC_STATUS_SUCCESS;
}

WcAdapterDriver* Diagnostics::Driver() const {
    WcAdapterDriver* driver = nullptr;
    if (adapter_ == nullptr || adapter_->GetAdapterDriver(&driver, 0) != WC_STATUS_SUCCESS) {
        return nullptr;
    }
    return driver;
}

WcStatus Diagnostics::IsClientCapable(int* capable) {
    return Answer(capable, true);
}

WcStatus Diagnostics::IsDriverCapable(int* capable) {
    // Our own driver identifies itself; a foreign one cannot carry the channel's requests.
    WcAdapterDriver* driver = Driver();
    return Answer(capable, driver != nullptr && driver->QueryDriverValue() != 0);
}

WcStatus Diagnostics::IsAdapterAvailable(int* available) {
    // Starts at the state that means "no", so the answer never rests on an unset value.
    uint32_t state = WC_ADAPTER_STATE_REMOVED;
    return Answer(available, adapter_ != nullptr &&
                                 adapter_->GetState(&state) == WC_STATUS_SUCCESS &&
                                 state != WC_ADAPTER_STATE_REMOVED);
}

WcStatus Diagnostics::IsAdapterEnabled(int* enabled) {
    WcAdapterDriver* driver = Driver();
    int32_t radio = WC_RADIO_SW_DISABLED;
    return Answer(enabled, driver != nullptr &&
                               driver->GetRadioState(&radio) == WC_STATUS_SUCCESS &&
                               radio == WC_RADIO_ON);
}

WcStatus Diagnostics::IsClientControlled(int* controlled) {
    const RegistryKey settings(HKEY_LOCAL_MACHINE, kSettingsPath, false);
    // A missing value counts as 0, so the client is in control unless the registry holds another
    // number.
    return Answer(controlled, settings.Dword(u"ActiveSuppType").value_or(0) == 0);
}

WcStatus Diagnostics::GetProfileCount(int* count) {
    if (count == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *count = static_cast<int>(profiles_.size());
    return WC_STATUS_SUCCESS;
}

WcStatus Diagnostics::GetFirstProfile(WcDiagnosticProfile** profile) {
    next_ = 0;
    return GetNextProfile(profile);
}

// The position moves only on success. With two profiles, the third call gives
// WC_STATUS_NO_MORE_ITEMS and null, and so does each call after it until GetFirstProfile starts
// over.
WcStatus Diagnostics::GetNextProfile(WcDiagnosticProfile** profile) {
    const WcStatus status = GetProfileAt(static_cast<int>(next_), profile);
    if (status == WC_STATUS_SUCCESS) {
        ++next_;
    }
    return status;
}

WcStatus Diagnostics::GetProfileAt(int index, WcDiagnosticProfile** profile) {
    if (profile == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *profile = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= profiles_.size()) {
        return WC_STATUS_NO_MORE_ITEMS;
    }
    *profile = &profiles_[static_cast<size_t>(index)];
    return WC_STATUS_SUCCESS;
}

void Diagnostics::Release() {
    // The object must have been made with new, and the profiles it handed out go with it.
    delete this;
}

}  // namespace clientcore
