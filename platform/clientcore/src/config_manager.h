// The configuration manager: the administrator configuration file's profiles go into the store
// and its settings are kept for GetSetting and ApplyConfiguration. Safe on any thread.
#pragma once

#include <mutex>
#include <optional>

#include "admin_config_codec.h"
#include "clientcore/clientcore.h"

namespace clientcore {

class AdapterManager;
class ProfileManager;

class ConfigManager final : public WcConfigManager {
public:
    ConfigManager(ProfileManager& profiles, AdapterManager& adapters)
        : profiles_(profiles), adapters_(adapters) {}

    WcStatus GetSetting(uint32_t id, WcConfigSetting* setting) override;
    WcStatus LoadConfiguration(const std::u16string& path) override;
    WcStatus ApplyConfiguration(int reserved) override;

private:
    ProfileManager& profiles_;
    AdapterManager& adapters_;
    std::mutex mutex_;
    std::optional<AdminConfig> loaded_;  // guarded by mutex_
};

}  // namespace clientcore
