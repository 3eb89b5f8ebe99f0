/*
 * Keeps a list of group names in memory behind one mutex and copies it whole from and to the
 * registry. Load replaces the list, while adding and removing change only the memory until Save
 * writes it back.
 */
#include "fast_groups.h"

#include <algorithm>

#include "registry_key.h"

namespace clientcore {
namespace {

constexpr size_t kMaxGroups = 64;
constexpr size_t kMaxGroupName = 256;

}  // namespace

WcStatus FastGroups::GetGroupCount(int* count) {
    if (count == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    *count = static_cast<int>(names_.size());
    return WC_STATUS_SUCCESS;
}

WcStatus FastGroups::GetGroupName(int index, std::u16string* name) {
    const std::lock_guard lock(mutex_);
    // The list can shrink between GetGroupCount and this call, so the index is checked under the
    // same lock as the read.
    if (name == nullptr || index < 0 || static_cast<size_t>(index) >= names_.size()) {
        return WC_STATUS_NO_MORE_ITEMS;
    }
    *name = names_[static_cast<size_t>(index)];
    return WC_STATUS_SUCCESS;
}

WcStatus FastGroups::AddGroup(const std::u16string& name) {
    const std::lock_guard lock(mutex_);
    if (name.empty() || name.size() > kMaxGroupName || names_.size() >= kMaxGroups) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // A name already listed keeps its place and still reports success. The comparison is exact, so
    // names that differ only in case are two groups.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
        names_.push_back(name);
    }
    return WC_STATUS_SUCCESS;
}

WcStatus FastGroups::RemoveGroup(const std::u16string& name) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (found == names_.end()) {
        return WC_STATUS_NOT_FOUND;
    }
    names_.erase(found);
    return WC_STATUS_SUCCESS;
}

bool FastGroups::Load() {
    const RegistryKey settings(HKEY_LOCAL_MACHINE, kSettingsPath, false);
    const std::lock_guard lock(mutex_);
    // When no list can be read, the names held before are replaced by an empty list.
    names_ = settings.MultiText(u"FastGroups").value_or(std::vector<std::u16string>{});
    return true;
}

bool FastGroups::Save() const {
    const RegistryKey settings(HKEY_LOCAL_MACHINE, kSettingsPath, true);
    const std::lock_guard lock(mutex_);
    return settings.SetMultiText(u"FastGroups", names_);
}

}  // namespace clientcore
