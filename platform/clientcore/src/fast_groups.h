// The fast-roaming groups: a list of names in the registry (the settings' "FastGroups"). GetFastGroups
// hands out a copy read from the registry; SetFastGroups writes a copy back.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "clientcore/clientcore.h"

namespace clientcore {

class FastGroups final : public WcFastGroups {
public:
    WcStatus GetGroupCount(int* count) override;
    WcStatus GetGroupName(int index, std::u16string* name) override;
    WcStatus AddGroup(const std::u16string& name) override;
    WcStatus RemoveGroup(const std::u16string& name) override;

    bool Load();
    bool Save() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::u16string> names_;  // guarded by mutex_
};

}  // namespace clientcore
