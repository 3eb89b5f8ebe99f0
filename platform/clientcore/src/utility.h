// The utility object: the capability record of an adapter and its tests. The PAC store, the
// fast-roaming groups, the diagnostics and the configuration manager's files are not built:
// those operations answer WC_STATUS_NOT_SUPPORTED.
#pragma once

#include "clientcore/clientcore.h"

namespace clientcore {

class Utility final : public WcUtility {
public:
    WcStatus GetCapabilities(WcAdapter* adapter, WcCapabilities* capabilities) override;
    int IsCapabilityA(const WcCapabilities& capabilities) override;
    int IsCapabilityB(const WcCapabilities& capabilities) override;
    int IsCapabilityG(const WcCapabilities& capabilities) override;
    int IsCapabilityN(const WcCapabilities& capabilities) override;
    WcStatus CreatePacStore(int flags, WcPacStore** store) override;
    WcStatus ReleasePacStore(WcPacStore* store) override;
    WcStatus GetFastGroups(WcFastGroups** groups) override;
    WcStatus SetFastGroups(WcFastGroups* groups) override;
    WcStatus CreateDiagnostics(WcDiagnostics** diagnostics) override;
    WcStatus OpenDiagnostics(WcAdapter* adapter, WcProfileManager* profiles,
                             WcDiagnostics** diagnostics) override;
};

class ConfigManager final : public WcConfigManager {
public:
    WcStatus GetSetting(uint32_t id, uint32_t* value) override;
    WcStatus LoadConfiguration(const std::u16string& path) override;
    WcStatus ApplyConfiguration(int reserved) override;
};

}  // namespace clientcore
