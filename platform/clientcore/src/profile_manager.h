// The profile store: one registry value per profile under the store key ("P" and an eight-digit
// number, in creation order), holding the record in the library's profile format. The store is
// read when the manager is made and on RefreshFromStorage; each write is one registry
// transaction, so other processes see it at their next refresh.
//
// Profile objects keep their identity while their profile stays in the store: a refresh updates
// them in place. A deleted or vanished profile's object stays valid (answering STORAGE_ERROR)
// until the manager goes. Names compare case-insensitively and are unique in the store.
// Safe on any thread; one lock guards the list and the walk.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "clientcore/clientcore.h"

namespace clientcore {

class ProfileManager;

class Profile final : public WcProfile {
public:
    Profile(ProfileManager& manager, std::u16string id, WcProfileData data);

    WcStatus GetData(WcProfileData* data) override;
    WcStatus SetData(const WcProfileData& data) override;
    WcStatus GetName(std::u16string* name) override;

    const std::u16string& Id() const { return id_; }

private:
    friend class ProfileManager;
    ProfileManager& manager_;
    const std::u16string id_;
    WcProfileData data_;  // guarded by the manager's lock
    bool stored_ = true;  // guarded by the manager's lock
};

class ProfileManager final : public WcProfileManager {
public:
    ProfileManager();

    WcStatus GetProfileCount(int* count) override;
    WcStatus RefreshFromStorage(int reserved) override;
    WcStatus GetFirstProfile(WcProfile** profile) override;
    WcStatus GetNextProfile(WcProfile** profile) override;
    WcStatus GetProfileByName(WcProfile** profile, const std::u16string& name) override;
    WcStatus CreateProfile(WcProfile** profile, int flags) override;
    WcStatus GetDefaultProfileData(WcProfileData* data) override;
    WcStatus CreateUserCopy(WcProfile** copy, WcProfile* shared) override;
    WcStatus DeleteProfile(WcProfile* profile) override;
    WcStatus ExportProfile(WcProfile* profile, const std::u16string& path,
                           const std::u16string& password) override;
    WcStatus ImportProfile(WcProfile** profile, const std::u16string& path) override;
    WcStatus ValidateProfileData(const WcProfileData& data, int reserved) override;
    WcStatus SetProfileSource(const std::u16string& source) override;

    // Stores a record under its name: into the profile of that name, or into a new profile.
    WcStatus Put(const WcProfileData& data);
    // The stored record of a profile by name, for activation.
    std::optional<WcProfileData> DataByName(const std::u16string& name);
    // The names in store order.
    std::vector<std::u16string> Names();

private:
    friend class Profile;
    using Lock = std::unique_lock<std::mutex>;
    WcStatus Store(Profile& profile, const WcProfileData& data);
    Profile* FindByName(const std::u16string& name, const Profile* except) const;
    Profile* Find(WcProfile* profile) const;
    Profile* AddProfile(const WcProfileData& data, WcStatus& status);
    void Load();

    mutable std::mutex mutex_;
    // Guarded by mutex_:
    std::vector<std::unique_ptr<Profile>> profiles_;  // in store order
    std::vector<std::unique_ptr<Profile>> retired_;   // deleted or vanished, kept alive
    size_t walk_ = 0;
};

}  // namespace clientcore
