/*
 * Plays the client library in memory: WcLoadAPI2 hands out a root, the root hands out its two
 * managers, and these hand out profiles, adapters and adapter configurations. Answers that a test
 * may vary are read from one global script at the time of the call, and the effects go into one
 * global log. The log also owns the stored profiles, so they outlive the root that created them
 * and a later load finds them again. Roots and adapters delete themselves in Release and are
 * counted when handed out and when released, which lets a test compare the two. A test calls Reset
 * first, then changes the script, then runs the store.
 */
#include "fake_clientcore.h"

namespace fake_clientcore {

namespace {

// Read afresh by the methods, so a test can change an answer between two calls of the store
// without a new Reset.
Script g_script;
Log g_log;

// A view of one record in the log. It does not own the record, so it must not be used after Reset
// has emptied the log.
class CFakeProfile final : public WcProfile {
public:
    explicit CFakeProfile(StoredProfile* stored) : stored_(stored) {}
    WcStatus GetData(WcProfileData* data) override {
        *data = stored_->data;
        return WC_STATUS_SUCCESS;
    }
    WcStatus SetData(const WcProfileData& data) override {
        // Counted before the script is asked, so a refused write counts too. A refused write
        // leaves the stored data as it was.
        ++g_log.set_data_calls;
        if (g_script.set_data != WC_STATUS_SUCCESS)
            return g_script.set_data;
        stored_->data = data;
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetName(std::u16string* name) override {
        *name = stored_->data.name;
        return WC_STATUS_SUCCESS;
    }
    StoredProfile* Stored() const { return stored_; }

private:
    StoredProfile* stored_;
};

class CFakeProfileManager final : public WcProfileManager {
public:
    WcStatus GetProfileCount(int* count) override {
        *count = static_cast<int>(g_log.profiles.size());
        return WC_STATUS_SUCCESS;
    }
    WcStatus RefreshFromStorage(int) override { return WC_STATUS_SUCCESS; }
    WcStatus GetFirstProfile(WcProfile**) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetNextProfile(WcProfile**) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetProfileByName(WcProfile** profile, const std::u16string& name) override {
        // Names are compared with the data last written. A record that was created but has not yet
        // had SetData keeps an empty name and is not found under the name it is meant to get. When
        // nothing matches, *profile is left untouched.
        for (const auto& stored : g_log.profiles) {
            if (stored->data.name == name) {
                *profile = Wrap(stored.get());
                return WC_STATUS_SUCCESS;
            }
        }
        return WC_STATUS_NOT_FOUND;
    }
    WcStatus CreateProfile(WcProfile** profile, int) override {
        if (g_script.create != WC_STATUS_SUCCESS)
            return g_script.create;
        // Counts creations that report success, so a scripted failure above is not counted, while
        // the success without a profile below is.
        ++g_log.profiles_created;
        // Reports success but neither adds a record nor writes *profile. The caller sees null only
        // if it set the pointer to null before the call.
        if (g_script.create_gives_null)
            return WC_STATUS_SUCCESS;
        // Each record is allocated separately, so its address stays the same when the vector
        // grows; the wrappers and StoredData hand out pointers to it.
        g_log.profiles.push_back(std::make_unique<StoredProfile>());
        *profile = Wrap(g_log.profiles.back().get());
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetDefaultProfileData(WcProfileData* data) override {
        *data = WcProfileData{};
        data->securityType = 3;  // a default the store keeps unless the credential decides
        return WC_STATUS_SUCCESS;
    }
    WcStatus CreateUserCopy(WcProfile**, WcProfile*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus DeleteProfile(WcProfile*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus ExportProfile(WcProfile*, const std::u16string&, const std::u16string&) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus ImportProfile(WcProfile**, const std::u16string&) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    // The data is not looked at: the script alone decides, so a test can have a good record
    // refused.
    WcStatus ValidateProfileData(const WcProfileData&, int) override { return g_script.validate; }
    WcStatus SetProfileSource(const std::u16string& source) override {
        g_log.source = source;
        return WC_STATUS_SUCCESS;
    }

private:
    // The profile objects live as long as the root, as the library's do.
    WcProfile* Wrap(StoredProfile* stored) {
        // Each lookup or creation adds a new wrapper, even for a record that already has one. Two
        // pointers to the same profile may therefore differ while their data is shared.
        wrappers_.push_back(std::make_unique<CFakeProfile>(stored));
        return wrappers_.back().get();
    }
    std::vector<std::unique_ptr<CFakeProfile>> wrappers_;
};

class CFakeAdapterConfig final : public WcAdapterConfig {
public:
    explicit CFakeAdapterConfig(int index) : index_(index) {}
    WcStatus IsAPSActive(int*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus EnableAPS(int) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetActiveProfileName(std::u16string*) override { return WC_STATUS_NOT_SUPPORTED; }
    // The adapter index and profile name are logged only on success, so after a refusal the log
    // still shows the previous activation, or none.
    WcStatus SetActiveProfile(WcProfile* profile, int) override {
        if (g_script.activate != WC_STATUS_SUCCESS)
            return g_script.activate;
        g_log.activated_adapter = index_;
        profile->GetName(&g_log.activated_profile);
        return WC_STATUS_SUCCESS;
    }
    WcStatus SetActiveProfile(const std::u16string&, int) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus ClearCachedCredentials(WcProfile*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetProfileDisableStatus(WcProfile*, int*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetAPSProfileCount(int*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetAPSProfileName(int, std::u16string*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus CheckAutoSelectable(WcProfile*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus SetAPSOrder(WcProfile* const*, int) override { return WC_STATUS_NOT_SUPPORTED; }

private:
    int index_;
};

class CFakeAdapter final : public WcAdapter {
public:
    CFakeAdapter(int index, CFakeAdapterConfig* config) : index_(index), config_(config) {}
    WcStatus GetName(std::u16string*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetMacAddress(WuMacAddress* mac) override {
        *mac = WuMacAddress(g_script.adapters[static_cast<size_t>(index_)]);
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetState(uint32_t*) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetIpInfo(WcIpInfo**) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus GetAdapterConfig(WcAdapterConfig** config, int) override {
        // On failure *config is not written.
        if (!g_script.adapter_config)
            return WC_STATUS_FAILURE;
        *config = config_;
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetAdapterDriver(WcAdapterDriver**, int) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus SetZeroConfigEnabled(int) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus RegisterStatusEvents(uint32_t, WcAdapterStatusSink*, int) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus UnregisterStatusEvents(WcAdapterStatusSink*, int) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    // The way to destroy an adapter, since the destructor is private. The configuration belongs to
    // the manager and survives this call.
    void Release() override {
        ++g_log.adapter_releases;
        delete this;
    }
    WcStatus SetActiveSupplicant(uint32_t) override { return WC_STATUS_NOT_SUPPORTED; }
    WcStatus SetDiagnosticChannel(int, const std::u16string&, int) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    uint32_t GetStatusValue() override { return 0; }

private:
    ~CFakeAdapter() = default;
    int index_;
    CFakeAdapterConfig* config_;
};

class CFakeAdapterManager final : public WcAdapterManager {
public:
    // One configuration is made for each adapter in the script at load time, while GetAdapter
    // checks its index against the current script. The adapter list must therefore be set before
    // WcLoadAPI2 and must not grow while the root lives.
    CFakeAdapterManager() {
        for (size_t i = 0; i < g_script.adapters.size(); ++i)
            configs_.push_back(std::make_unique<CFakeAdapterConfig>(static_cast<int>(i)));
    }
    WcStatus GetAdapterCount(int* count) override {
        *count = static_cast<int>(g_script.adapters.size());
        return WC_STATUS_SUCCESS;
    }
    WcStatus GetAdapter(int index, WcAdapter** adapter) override {
        if (index < 0 || index >= static_cast<int>(g_script.adapters.size()))
            return WC_STATUS_NOT_FOUND;
        // Each call makes a new object, even for the same index, and each needs its own Release.
        ++g_log.adapters_handed;
        *adapter = new CFakeAdapter(index, configs_[static_cast<size_t>(index)].get());
        return WC_STATUS_SUCCESS;
    }
    WcStatus RegisterForEvents(uint32_t, WcAdapterManagerSink*, int) override {
        return WC_STATUS_NOT_SUPPORTED;
    }
    WcStatus UnregisterForEvents(uint32_t, WcAdapterManagerSink*, int) override {
        return WC_STATUS_NOT_SUPPORTED;
    }

private:
    std::vector<std::unique_ptr<CFakeAdapterConfig>> configs_;
};

class CFakeRoot final : public Clientcore {
public:
    uint32_t GetApiVersion() override { return WC_API_VERSION; }
    // The managers are members of the root, so the pointers given out here, and the configurations
    // and profile wrappers behind them, end with the root's Release.
    WcAdapterManager* GetAdapterManager(int) override {
        return g_script.adapter_manager ? &adapters_ : nullptr;
    }
    WcProfileManager* GetProfileManager(int) override {
        return g_script.profile_manager ? &profiles_ : nullptr;
    }
    WcConfigManager* GetConfigManager(int) override { return nullptr; }
    WcUtility* GetUtility(int) override { return nullptr; }
    uint32_t GetOsVersion() override { return 0; }
    WcTrace* GetTrace() override { return nullptr; }
    WcStatus GetVersionInfo(WcVersionRecord*) override { return WC_STATUS_NOT_SUPPORTED; }
    void Release() override {
        ++g_log.root_releases;
        delete this;
    }

private:
    ~CFakeRoot() = default;
    CFakeProfileManager profiles_;
    CFakeAdapterManager adapters_;
};

}  // namespace

Script& CurrentScript() {
    return g_script;
}

Log& CurrentLog() {
    return g_log;
}

void Reset() {
    // Assigning a new log frees the stored profiles, so pointers obtained from StoredData before
    // this call are dead.
    g_script = Script{};
    g_log = Log{};
}

// Points into the log itself: a later SetData on the same profile shows through the pointer, which
// is valid until Reset.
const WcProfileData* StoredData(const std::u16string& name) {
    for (const auto& stored : g_log.profiles) {
        if (stored->data.name == name)
            return &stored->data;
    }
    return nullptr;
}

}  // namespace fake_clientcore

extern "C" Clientcore* WcLoadAPI2(uint32_t version, void*) {
    // Counts attempts, including refused ones, so zero proves that the store did not try to load
    // the library. roots_handed grows only when a root is really given.
    ++fake_clientcore::g_log.loads;
    if (!fake_clientcore::g_script.loads || version != WC_API_VERSION)
        return nullptr;
    ++fake_clientcore::g_log.roots_handed;
    return new fake_clientcore::CFakeRoot;
}
