// The available-networks dialog's host over the client library.
#include "vn_client_survey_host.h"

#include <algorithm>

#include "guicore/guicore.h"
#include "vn_client_software.h"
#include "vn_profile_helper.h"

namespace {

// A policy value of the settings key; set when missing.
bool PolicySet(const char16_t* name) {
    WgRegKey key;
    // Starting from 1 makes the policies permissive: if the key cannot be opened the answer is
    // true, and only a stored 0 turns a policy off.
    DWORD value = 1;
    if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
        key.GetValue(name, &value);
    }
    return value != 0;
}

}  // namespace

// Null stands for both a missing adapter and a failed request, so the methods below test only the
// returned pointer.
WcAdapterDriver* VnClientSurveyHost::Driver() {
    WcAdapterDriver* driver = nullptr;
    return adapter_ != nullptr && adapter_->GetAdapterDriver(&driver, 0) == WC_STATUS_SUCCESS
               ? driver
               : nullptr;
}

WcAdapterConfig* VnClientSurveyHost::Config() {
    WcAdapterConfig* config = nullptr;
    return adapter_ != nullptr && adapter_->GetAdapterConfig(&config, 0) == WC_STATUS_SUCCESS
               ? config
               : nullptr;
}

// This host holds no monitor object; having an adapter is what counts, since the scan and the
// radio state are read from its driver.
bool VnClientSurveyHost::HasMonitor() {
    return adapter_ != nullptr;
}

void VnClientSurveyHost::GetBssidList(std::vector<VnNetwork>& list, int* valid) {
    // Cleared before anything can fail, so old networks never stay in the list. The caller tells a
    // failed scan from one that found nothing by *valid, which is 0 for the first and 1 for the
    // second.
    list.clear();
    std::vector<WcBSSID> scan;
    WcAdapterDriver* driver = Driver();
    *valid = driver != nullptr && driver->GetBssidList(&scan) == WC_STATUS_SUCCESS ? 1 : 0;
    for (const WcBSSID& entry : scan) {
        VnNetwork network;
        network.mac = entry.macAddress;
        network.ssid = entry.ssid;
        network.privacy = entry.privacy;
        // Turns dBm into dB above the noise floor: a reading of -60 becomes -60 - (-95) = 35, and
        // one at the floor becomes 0. A reading below the floor comes out negative.
        network.signal = entry.signal - kNoiseFloorDbm;
        network.infrastructure = entry.infrastructure;
        network.xr = entry.xr;
        network.super = entry.super;
        network.wireless_mode = entry.wirelessMode;
        network.channel = entry.channel;
        network.frequency = entry.frequency;
        network.ht_flags = entry.htFlags;
        network.ht_value = entry.htValue;
        list.push_back(std::move(network));
    }
}

VnCurrentConnection VnClientSurveyHost::GetCurrentConnection() {
    VnCurrentConnection current;
    WcRadioSample sample;
    WcAdapterDriver* driver = Driver();
    // The fields are filled only for an associated radio. Otherwise the default object is
    // returned, so the sample's leftover values are not taken for a connection.
    if (driver != nullptr && driver->GetRadioSample(&sample) == WC_STATUS_SUCCESS &&
        sample.associated) {
        current.bssid = WuMacAddress(sample.bssid).ToString();
        current.channel.Format(u"%d", sample.channel);
        current.network_name = sample.ssid;
    }
    return current;
}

WcCapabilities VnClientSurveyHost::GetCapabilities() {
    WcCapabilities capabilities;
    WcUtility* utility = client_ != nullptr ? client_->GetUtility(0) : nullptr;
    if (utility == nullptr ||
        utility->GetCapabilities(adapter_, &capabilities) != WC_STATUS_SUCCESS) {
        // Discards whatever a failed query may have written, so the caller sees either a complete
        // answer or the defaults.
        capabilities = WcCapabilities{};
    }
    return capabilities;
}

int VnClientSurveyHost::TestSecondCapability(const WcCapabilities& capabilities) {
    WcUtility* utility = client_ != nullptr ? client_->GetUtility(0) : nullptr;
    return utility != nullptr ? utility->IsCapabilityN(capabilities) : 0;
}

// The profile is found in two steps: the adapter's configuration gives the active name, then the
// profile manager looks that name up. The order of the conditions matters, because the lookup uses
// the name filled in just before it. Null means that any part was unavailable or failed.
WcProfile* VnClientSurveyHost::GetActiveProfile() {
    WcAdapterConfig* config = Config();
    WcProfileManager* profiles = client_ != nullptr ? client_->GetProfileManager(0) : nullptr;
    std::u16string name;
    WcProfile* profile = nullptr;
    if (config == nullptr || profiles == nullptr ||
        config->GetActiveProfileName(&name) != WC_STATUS_SUCCESS ||
        profiles->GetProfileByName(&profile, name) != WC_STATUS_SUCCESS) {
        return nullptr;
    }
    return profile;
}

bool VnClientSurveyHost::SetActiveProfile(WcProfile* profile) {
    WcAdapterConfig* config = Config();
    return config != nullptr && config->SetActiveProfile(profile, 0) == WC_STATUS_SUCCESS;
}

// Both policies must be set. As PolicySet treats a missing key as set, profiles may be created
// unless one of the two values is stored as 0.
bool VnClientSurveyHost::ProfileCreationAllowed() {
    return PolicySet(u"EnableProfileManagement") && PolicySet(u"UserCreateProfile");
}

// Returns 0 only when the driver reports the radio on. A missing driver or a failed read counts as
// 1, the same as a disabled radio.
int VnClientSurveyHost::RadioTest() {
    WcAdapterDriver* driver = Driver();
    int32_t state = WC_RADIO_SW_DISABLED;
    if (driver == nullptr || driver->GetRadioState(&state) != WC_STATUS_SUCCESS) {
        return 1;
    }
    return state != WC_RADIO_ON ? 1 : 0;
}

uint32_t VnClientSurveyHost::ActiveClientSoftware() {
    return VnActiveClientSoftware();
}

// The lookup fills profile inside the condition, so the pointer is returned only after a reported
// match; every other case gives null.
WcProfile* VnClientSurveyHost::FindProfile(const std::u16string& ssid, uint32_t network_type) {
    WcProfile* profile = nullptr;
    // A network without a name matches no profile's unused SSID fields.
    return !ssid.empty() && Profiles().FindProfileBySsid(&profile, ssid, network_type) != 0
               ? profile
               : nullptr;
}

// A kNoProfile result is passed on as kFits, so the caller sees no incompatibility where there was
// no profile to compare. Other results go through unchanged.
int VnClientSurveyHost::CheckProfile(WcProfile* profile) {
    const int fit = Profiles().CheckProfileCompatibility(profile, adapter_);
    return fit == VnProfileHelper::kNoProfile ? VnProfileHelper::kFits : fit;
}

// Built anew for each call from the client's present utility and profile manager, either of which
// may be null.
VnProfileHelper VnClientSurveyHost::Profiles() const {
    return VnProfileHelper(client_ != nullptr ? client_->GetUtility(0) : nullptr,
                           client_ != nullptr ? client_->GetProfileManager(0) : nullptr);
}
