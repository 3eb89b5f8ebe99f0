// The root object: one per process while referenced, made by the first WcLoadAPI2 and destroyed
// by the last Release, with the managers, the utility and the trace it hands out.
#pragma once

#include <memory>

#include "adapter_manager.h"
#include "clientcore/clientcore.h"
#include "config_manager.h"
#include "event_dispatcher.h"
#include "profile_manager.h"
#include "trace.h"
#include "utility.h"

namespace clientcore {

class ClientRoot final : public Clientcore {
public:
    ClientRoot();
    ~ClientRoot();

    uint32_t GetApiVersion() override;
    WcAdapterManager* GetAdapterManager(int reserved) override;
    WcProfileManager* GetProfileManager(int reserved) override;
    WcConfigManager* GetConfigManager(int reserved) override;
    WcUtility* GetUtility(int reserved) override;
    uint32_t GetOsVersion() override;
    WcTrace* GetTrace() override;
    WcStatus GetVersionInfo(WcVersionRecord* record) override;
    void Release() override;

private:
    const std::shared_ptr<EventDispatcher> events_;
    TraceLog trace_;
    ProfileManager profiles_;
    Utility utility_;
    AdapterManager adapters_;
    ConfigManager config_;
};

}  // namespace clientcore
