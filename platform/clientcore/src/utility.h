// The utility object: the capability record of an adapter and its tests, PAC stores, the
// fast-roaming groups and the diagnostics objects.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "clientcore/clientcore.h"
#include "fast_groups.h"
#include "pac_store.h"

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
    int SupportsProfileSecurity(uint32_t capabilityFlags) override;

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<PacStore>> pac_stores_;  // guarded by mutex_
    FastGroups fast_groups_;
};

}  // namespace clientcore
