// Scripted stand-ins for the client library's objects the utility's rules ask: a utility with a
// fixed capability record, profiles with fixed records and a profile manager over them, an
// adapter configuration that records what it is told.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clientcore/clientcore.h"

namespace fake {

// A test sets the public fields and passes the object to the rule under test. The calls about
// stores, groups and diagnostics answer "not supported" and leave their out parameters untouched.
class Utility : public WcUtility {
public:
    WcCapabilities capabilities;
    bool capabilities_fail = false;
    int passphrase_supported = 1;

    WcStatus GetCapabilities(WcAdapter*, WcCapabilities* out) override {
        // On the scripted failure `out` keeps what the caller had in it, so a rule that ignores
        // the status works on its own initial record.
        if (capabilities_fail) {
            return WC_STATUS_FAILURE;
        }
        *out = capabilities;
        return WC_STATUS_SUCCESS;
    }
    // Each of the four tests looks at one bit of the record it is handed, not at the
    // `capabilities` field. Flags of 5 (1 + 4) answer yes for A and G, and no for B and N.
    int IsCapabilityA(const WcCapabilities& c) override { return (c.capabilityFlags & 1) != 0; }
    int IsCapabilityB(const WcCapabilities& c) override { return (c.capabilityFlags & 2) != 0; }
    int IsCapabilityG(const WcCapabilities& c) override { return (c.capabilityFlags & 4) != 0; }
    int IsCapabilityN(const WcCapabilities& c) override { return (c.capabilityFlags & 8) != 0; }
    WcStatus CreatePacStore(int, WcPacStore**) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus ReleasePacStore(WcPacStore*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetFastGroups(WcFastGroups**) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus SetFastGroups(WcFastGroups*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus CreateDiagnostics(WcDiagnostics**) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus OpenDiagnostics(WcAdapter*, WcProfileManager*, WcDiagnostics**) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    // The security type is ignored: one field answers for all of them.
    int SupportsProfileSecurity(uint32_t) override { return passphrase_supported; }
};

// A profile held in memory. `read_fails` affects GetData only; the name can still be read, so a
// test can have a profile that is listed but whose record cannot be loaded.
class Profile : public WcProfile {
public:
    explicit Profile(WcProfileData record) : data(std::move(record)) {}
    WcProfileData data;
    bool read_fails = false;

    WcStatus GetData(WcProfileData* out) override {
        if (read_fails) {
            return STORAGE_ERROR_READ;
        }
        *out = data;
        return WC_STATUS_SUCCESS;
    }
    WcStatus SetData(const WcProfileData& in) override {
        // The whole record is replaced, its name included, so a later GetProfileByName finds the
        // profile under the new name only.
        data = in;
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetName(std::u16string* name) override {
        *name = data.name;
        return WC_STATUS_SUCCESS;
    }
};

// Builds a record from the fields the tests vary; the others keep the defaults of WcProfileData.
inline WcProfileData Record(std::u16string name, std::array<std::u16string, 3> ssids = {},
                            uint32_t networkType = 1) {
    WcProfileData data;
    data.name = std::move(name);
    data.ssids = std::move(ssids);
    data.networkType = networkType;
    return data;
}

// The walk answers the profiles in order; `next_failure`, when set, is answered (with a profile
// that is not stored) instead of the end, however often it is asked.
class ProfileManager : public WcProfileManager {
public:
    // The manager owns the profiles. Each is allocated on its own, so the pointers handed out stay
    // valid when the vector grows, until the profile is deleted.
    std::vector<std::unique_ptr<Profile>> profiles;
    WcStatus next_failure = WC_STATUS_SUCCESS;
    // Counts how often the failure was answered, which lets a test check that a caller stops
    // walking at the first one.
    size_t walks_after_failure = 0;

    // Adds at the end of the walk order and returns a pointer the manager keeps owning. Names are
    // not checked for duplicates.
    Profile* Add(WcProfileData data) {
        profiles.push_back(std::make_unique<Profile>(std::move(data)));
        return profiles.back().get();
    }
    WcStatus GetProfileCount(int* count) override {
        *count = static_cast<int>(profiles.size());
        return WC_STATUS_SUCCESS;
    }
    WcStatus RefreshFromStorage(int) override { return profiles.empty() ? 1 : 0; }
    WcStatus GetFirstProfile(WcProfile** profile) override {
        // Starting a walk resets the one position shared by all callers, so two walks cannot be
        // interleaved.
        next_ = 0;
        return GetNextProfile(profile);
    }
    WcStatus GetNextProfile(WcProfile** profile) override {
        if (next_ < profiles.size()) {
            *profile = profiles[next_++].get();
            return WC_STATUS_SUCCESS;
        }
        // Reached only after the stored profiles are used up. With two profiles and a failure set,
        // the third call answers the failure and a non-null pointer, so a caller that tests the
        // pointer instead of the status is caught.
        if (next_failure != WC_STATUS_SUCCESS) {
            ++walks_after_failure;
            *profile = &stray_;
            return next_failure;
        }
        *profile = nullptr;
        return WC_STATUS_NO_MORE_ITEMS;
    }
    WcStatus GetProfileByName(WcProfile** profile, const std::u16string& name) override {
        // Compares exactly, case included, and answers the first match when names repeat.
        for (auto& each : profiles) {
            if (each->data.name == name) {
                *profile = each.get();
                return WC_STATUS_SUCCESS;
            }
        }
        *profile = nullptr;
        return WC_STATUS_NOT_FOUND;
    }
    WcStatus CreateProfile(WcProfile** profile, int) override {
        *profile = Add(Record(u"New Profile"));
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetDefaultProfileData(WcProfileData* data) override {
        *data = WcProfileData{};
        return WC_STATUS_SUCCESS;
    }
    WcStatus CreateUserCopy(WcProfile**, WcProfile*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus DeleteProfile(WcProfile* profile) override {
        for (auto it = profiles.begin(); it != profiles.end(); ++it) {
            if (it->get() == profile) {
                // Erasing destroys the profile, so the caller's pointer is dead afterwards. The
                // walk position is not moved: begin again with GetFirstProfile after a deletion.
                // The stray profile is not in the vector and answers "not found".
                profiles.erase(it);
                return WC_STATUS_SUCCESS;
            }
        }
        return WC_STATUS_NOT_FOUND;
    }
    WcStatus ExportProfile(WcProfile*, const std::u16string&, const std::u16string&) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus ImportProfile(WcProfile**, const std::u16string&) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus ValidateProfileData(const WcProfileData&, int) override { return WC_STATUS_SUCCESS; }
    WcStatus SetProfileSource(const std::u16string&) override { return WC_STATUS_SUCCESS; }

private:
    size_t next_ = 0;
    // Handed out together with `next_failure`; it belongs to the manager and never appears in
    // `profiles`.
    Profile stray_{Record(u"stray", {u"Lab", u"", u""})};
};

// An adapter whose answers are fields; it records the zero-configuration switches it is asked.
class Adapter : public WcAdapter {
public:
    std::u16string name = u"Wireless Adapter";
    uint32_t state = WC_ADAPTER_STATE_CONNECTED;
    uint32_t status_value = 0;
    WcStatus zero_config_result = WC_STATUS_SUCCESS;
    std::vector<int> zero_config_switches;
    // Neither pointer is owned. While one is null, its getter answers null and "not supported",
    // which plays an adapter without that part.
    WcAdapterConfig* config = nullptr;
    WcAdapterDriver* driver = nullptr;

    WcStatus GetName(std::u16string* out) override {
        *out = name;
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetMacAddress(WuMacAddress*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetState(uint32_t* out) override {
        *out = state;
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetIpInfo(WcIpInfo**) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetAdapterConfig(WcAdapterConfig** out, int) override {
        *out = config;
        return config != nullptr ? WC_STATUS_SUCCESS : WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus GetAdapterDriver(WcAdapterDriver** out, int) override {
        *out = driver;
        return driver != nullptr ? WC_STATUS_SUCCESS : WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus SetZeroConfigEnabled(int enabled) override {
        // The request is recorded before the scripted result is returned, so a refused switch is
        // seen in the list too.
        zero_config_switches.push_back(enabled);
        return zero_config_result;
    }
    WcStatus RegisterStatusEvents(uint32_t, WcAdapterStatusSink*, int) override {
        // The sink is accepted but not kept, so no status event is ever delivered; a test changes
        // the fields instead.
        return WC_STATUS_SUCCESS;
    }
    WcStatus UnregisterStatusEvents(WcAdapterStatusSink*, int) override {
        return WC_STATUS_SUCCESS;
    }
    // Does nothing because the test owns the adapter; it can go on reading the fields after the
    // code under test has released it.
    void Release() override {}
    WcStatus SetActiveSupplicant(uint32_t) override { return WC_STATUS_SUCCESS; }
    WcStatus SetDiagnosticChannel(int, const std::u16string&, int) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    uint32_t GetStatusValue() override { return status_value; }
};

}  // namespace fake
