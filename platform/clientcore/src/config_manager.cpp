/*
 * Reads an administrator file, puts its profiles into the store and later applies its order and
 * automatic selection to the present adapters. LoadConfiguration must succeed before GetSetting or
 * ApplyConfiguration has anything to work with.
 */
#include "config_manager.h"

#include "adapter_manager.h"
#include "profile_files.h"
#include "profile_manager.h"

namespace clientcore {

WcStatus ConfigManager::GetSetting(uint32_t id, WcConfigSetting* setting) {
    if (setting == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    if (id != WC_SETTING_PROFILE_SELECTION || !loaded_) {
        return WC_STATUS_NOT_FOUND;
    }
    *setting = WcConfigSetting{};
    setting->id = id;
    setting->profileCount = static_cast<uint32_t>(loaded_->profiles.size());
    setting->autoSelect = loaded_->autoSelect;
    return WC_STATUS_SUCCESS;
}

WcStatus ConfigManager::LoadConfiguration(const std::u16string& path) {
    const std::optional<driver::Bytes> bytes = ReadSmallFile(path, kMaxAdminConfigFile);
    if (!bytes) {
        return STORAGE_ERROR_READ;
    }
    std::optional<AdminConfig> config = DecodeAdminConfig(*bytes);
    if (!config) {
        return WC_STATUS_BAD_FILE;
    }
    // All profiles are checked before the first is stored, so an invalid one leaves the store
    // untouched.
    for (const WcProfileData& profile : config->profiles) {
        if (profiles_.ValidateProfileData(profile, 0) != WC_STATUS_SUCCESS) {
            return WC_STATUS_INVALID_PROFILE;  // the whole file is refused
        }
    }
    for (const WcProfileData& profile : config->profiles) {
        // A failure here keeps the profiles already stored, while loaded_ still holds the earlier
        // configuration.
        const WcStatus stored = profiles_.Put(profile);
        if (stored != WC_STATUS_SUCCESS) {
            return stored;
        }
    }
    const std::lock_guard lock(mutex_);
    loaded_ = std::move(config);
    return WC_STATUS_SUCCESS;
}

WcStatus ConfigManager::ApplyConfiguration(int /*reserved*/) {
    std::optional<AdminConfig> config;
    {
        const std::lock_guard lock(mutex_);
        // Works on a copy, so the adapters are configured without holding the lock.
        config = loaded_;
    }
    if (!config) {
        return WC_STATUS_NOT_FOUND;
    }
    std::vector<WcProfile*> order;
    for (const WcProfileData& data : config->profiles) {
        WcProfile* profile = nullptr;
        // A profile no longer in the store is skipped; the others keep the file's order.
        if (profiles_.GetProfileByName(&profile, data.name) == WC_STATUS_SUCCESS) {
            order.push_back(profile);
        }
    }
    WcStatus result = WC_STATUS_SUCCESS;
    adapters_.ForEachAdapter([&](Adapter& adapter) {
        // If the order cannot be set, automatic selection is not changed on that adapter. The walk
        // still goes on to the remaining adapters, and one failure is enough for the write error.
        if (adapter.SetAPSOrder(order.data(), static_cast<int>(order.size())) !=
                WC_STATUS_SUCCESS ||
            adapter.EnableAPS(config->autoSelect != 0 ? 1 : 0) != WC_STATUS_SUCCESS) {
            result = STORAGE_ERROR_WRITE;
        }
    });
    return result;
}

}  // namespace clientcore
