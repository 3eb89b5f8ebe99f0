/*
 * Keeps the profiles in memory in step with their registry values and hands out plain pointers to
 * objects that the manager owns. Changes are written to the registry first and reach memory only
 * when that succeeds. An object whose value has gone is moved to a second list instead of being
 * destroyed, since callers may still hold its pointer. Private helpers expect the lock to be held,
 * except Store, which takes it itself; the mutex is not recursive, so Store must be called without
 * it.
 */
#include "profile_manager.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>

#include "profile_codec.h"
#include "profile_files.h"
#include "registry_key.h"
#include "win32/text.h"

namespace clientcore {
namespace {

constexpr char16_t kIdPrefix = u'P';
constexpr uint32_t kMaxSecurityType = 11;

// Lowers one UTF-16 unit at a time by the process's C locale. Both sides of a name comparison pass
// through here, and the stored name keeps its case.
std::u16string Fold(const std::u16string& text) {
    std::u16string folded = text;
    for (char16_t& unit : folded) {
        unit = static_cast<char16_t>(std::towlower(unit));
    }
    return folded;
}

// Registry values of any other form are ignored by Load and NextId. The digit check also means
// that the number conversion in NextId does not meet text it cannot parse.
bool IsProfileId(const std::u16string& name) {
    return name.size() == 9 && name[0] == kIdPrefix &&
           std::all_of(name.begin() + 1, name.end(),
                       [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Takes the highest number in use plus one, and does not fill gaps: P00000001 and P00000007 give
// P00000008. With no profile value at all the first id is P00000001.
std::u16string NextId(const std::vector<std::u16string>& names) {
    unsigned last = 0;
    for (const std::u16string& name : names) {
        if (IsProfileId(name)) {
            last = std::max(last, static_cast<unsigned>(std::stoul(Utf16ToUtf8(name.substr(1)))));
        }
    }
    return FormatWide(u"P%08u", last + 1);
}

// Names the effective user, not the one who started the process; the result is empty when that
// user has no entry in the password database.
std::u16string CurrentUserName() {
    const passwd* user = getpwuid(geteuid());
    return user != nullptr ? Utf8ToUtf16(user->pw_name) : std::u16string();
}

bool IsHex(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// A pre-shared key: a passphrase of 8 to 63 characters or 64 hexadecimal digits.
bool IsValidPsk(const std::u16string& key) {
    return (key.size() >= 8 && key.size() <= 63) || (key.size() == 64 && IsHex(key));
}

bool IsKnownAuthentication(uint32_t value) {
    return value == WC_AUTH_OPEN || value == WC_AUTH_SHARED || value == WC_AUTH_WPA ||
           value == WC_AUTH_WPAPSK || value == WC_AUTH_WPA2 || value == WC_AUTH_WPA2PSK;
}

bool IsKnownEncryption(uint32_t value) {
    return value == WC_ENCRYPTION_NONE || value == WC_ENCRYPTION_WEP ||
           value == WC_ENCRYPTION_AES || value == WC_ENCRYPTION_TKIP;
}

}  // namespace

Profile::Profile(ProfileManager& manager, std::u16string id, WcProfileData data)
    : manager_(manager), id_(std::move(id)), data_(std::move(data)) {}

WcStatus Profile::GetData(WcProfileData* data) {
    if (data == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // The manager's lock guards this object's data too, because a refresh can replace the data
    // while a caller holds the pointer.
    const std::lock_guard lock(manager_.mutex_);
    if (!stored_) {
        return STORAGE_ERROR;
    }
    *data = data_;
    return WC_STATUS_SUCCESS;
}

// Takes no lock here, because Store locks the manager's mutex itself.
WcStatus Profile::SetData(const WcProfileData& data) {
    return manager_.Store(*this, data);
}

WcStatus Profile::GetName(std::u16string* name) {
    if (name == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(manager_.mutex_);
    *name = data_.name;
    return stored_ ? WC_STATUS_SUCCESS : STORAGE_ERROR;
}

ProfileManager::ProfileManager() {
    const std::lock_guard lock(mutex_);
    Load();
}

// Reads the store again and matches it with the objects in memory; the caller holds the lock.
// Objects whose id is still there get new data in place, new ids get new objects, and the rest are
// retired. A store key that does not open reads as an empty store.
void ProfileManager::Load() {
    const RegistryKey store(HKEY_LOCAL_MACHINE, kProfileStorePath, false);
    std::vector<std::u16string> ids = store.ValueNames();
    ids.erase(
        std::remove_if(ids.begin(), ids.end(), [](const auto& id) { return !IsProfileId(id); }),
        ids.end());
    // The ids have a fixed width, so sorting them as text sorts them by number: P00000009 comes
    // before P00000010.
    std::sort(ids.begin(), ids.end());
    std::vector<std::unique_ptr<Profile>> loaded;
    for (const std::u16string& id : ids) {
        const std::optional<driver::Bytes> bytes = store.Binary(id);
        std::optional<WcProfileData> data = bytes ? DecodeProfile(*bytes) : std::nullopt;
        if (!data) {
            continue;  // a damaged record is left out
        }
        // Objects already moved to the new list leave null pointers behind in the old one, hence
        // the test before the id is read.
        auto existing = std::find_if(profiles_.begin(), profiles_.end(), [&](const auto& profile) {
            return profile && profile->Id() == id;
        });
        if (existing != profiles_.end()) {
            (*existing)->data_ = std::move(*data);
            loaded.push_back(std::move(*existing));
        } else {
            loaded.push_back(std::make_unique<Profile>(*this, id, std::move(*data)));
        }
    }
    // What was not moved has lost its value or has a record that no longer decodes. Clearing the
    // flag makes its methods answer with an error.
    for (auto& gone : profiles_) {
        if (gone) {
            gone->stored_ = false;
            retired_.push_back(std::move(gone));
        }
    }
    profiles_ = std::move(loaded);
    // Positions in the old list mean nothing in the new one, so a walk in progress starts over.
    walk_ = 0;
}

WcStatus ProfileManager::GetProfileCount(int* count) {
    if (count == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    *count = static_cast<int>(profiles_.size());
    return WC_STATUS_SUCCESS;
}

WcStatus ProfileManager::RefreshFromStorage(int /*reserved*/) {
    const std::lock_guard lock(mutex_);
    Load();
    // Not found means here that the store holds no readable profile, not that the refresh failed.
    return profiles_.empty() ? WC_STATUS_NOT_FOUND : WC_STATUS_SUCCESS;
}

WcStatus ProfileManager::GetFirstProfile(WcProfile** profile) {
    if (profile == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    // The walk position belongs to the manager, not to the caller, so a second caller starting a
    // walk also restarts the first one's. With two profiles this returns the first and leaves the
    // position at 1; GetNextProfile then returns the second, and after that reports no more items.
    walk_ = 0;
    *profile = nullptr;
    if (profiles_.empty()) {
        return WC_STATUS_NO_MORE_ITEMS;
    }
    *profile = profiles_[walk_++].get();
    return WC_STATUS_SUCCESS;
}

WcStatus ProfileManager::GetNextProfile(WcProfile** profile) {
    if (profile == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    *profile = nullptr;
    if (walk_ >= profiles_.size()) {
        return WC_STATUS_NO_MORE_ITEMS;
    }
    *profile = profiles_[walk_++].get();
    return WC_STATUS_SUCCESS;
}

// Returns the first match in store order, or null; the caller holds the lock. Store passes the
// profile being changed as the exception, so that it may keep its own name or change only its
// case.
Profile* ProfileManager::FindByName(const std::u16string& name, const Profile* except) const {
    const std::u16string folded = Fold(name);
    for (const auto& profile : profiles_) {
        if (profile.get() != except && Fold(profile->data_.name) == folded) {
            return profile.get();
        }
    }
    return nullptr;
}

// Compares addresses and never follows the given pointer, so null, a retired profile or a foreign
// pointer simply is not found. The caller holds the lock.
Profile* ProfileManager::Find(WcProfile* profile) const {
    for (const auto& candidate : profiles_) {
        if (candidate.get() == profile) {
            return candidate.get();
        }
    }
    return nullptr;
}

WcStatus ProfileManager::GetProfileByName(WcProfile** profile, const std::u16string& name) {
    if (profile == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    *profile = FindByName(name, nullptr);
    return *profile != nullptr ? WC_STATUS_SUCCESS : WC_STATUS_NOT_FOUND;
}

// Writes a new value and then adds its object; the caller holds the lock. Neither the data nor the
// uniqueness of its name is checked here, which is left to callers. On failure the list is
// unchanged.
Profile* ProfileManager::AddProfile(const WcProfileData& data, WcStatus& status) {
    const RegistryKey store(HKEY_LOCAL_MACHINE, kProfileStorePath, true);
    // The ids come from the registry, not from the list in memory, so values that another process
    // added since the last refresh, or that were left out as damaged, are not overwritten.
    const std::u16string id = NextId(store.ValueNames());
    if (!store.IsOpen() || !store.SetBinary(id, EncodeProfile(data))) {
        status = STORAGE_ERROR_WRITE;
        return nullptr;
    }
    profiles_.push_back(std::make_unique<Profile>(*this, id, data));
    status = WC_STATUS_SUCCESS;
    return profiles_.back().get();
}

WcStatus ProfileManager::CreateProfile(WcProfile** profile, int /*flags*/) {
    if (profile == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    WcStatus status = WC_STATUS_SUCCESS;
    *profile = AddProfile(WcProfileData{}, status);
    return status;
}

WcStatus ProfileManager::GetDefaultProfileData(WcProfileData* data) {
    if (data == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *data = WcProfileData{};
    return WC_STATUS_SUCCESS;
}

WcStatus ProfileManager::CreateUserCopy(WcProfile** copy, WcProfile* shared) {
    if (copy == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *copy = nullptr;
    const std::lock_guard lock(mutex_);
    Profile* source = Find(shared);
    if (source == nullptr) {
        return WC_STATUS_NOT_FOUND;
    }
    // Works on a copy of the record, so the shared profile stays as it is. The copy gets its own
    // id, and since its name is empty, SetData refuses data for it until a name is given.
    WcProfileData data = source->data_;
    data.scope = 2;
    data.owner = CurrentUserName();
    data.name.clear();  // the user names the copy
    WcStatus status = WC_STATUS_SUCCESS;
    *copy = AddProfile(data, status);
    return status;
}

// Deletes the registry value first; if that fails, the profile stays listed and usable. Deleting
// the same profile twice gives not found, as it has left the list.
WcStatus ProfileManager::DeleteProfile(WcProfile* profile) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(profiles_.begin(), profiles_.end(), [&](const auto& candidate) {
        return candidate.get() == profile;
    });
    if (found == profiles_.end()) {
        return WC_STATUS_NOT_FOUND;
    }
    const RegistryKey store(HKEY_LOCAL_MACHINE, kProfileStorePath, false);
    if (!store.DeleteValue((*found)->Id())) {
        return STORAGE_ERROR_WRITE;
    }
    (*found)->stored_ = false;
    retired_.push_back(std::move(*found));
    profiles_.erase(found);
    // The erase shifts later profiles down by one, so the walk goes back to the start; the next
    // GetNextProfile returns the first profile.
    walk_ = 0;
    return WC_STATUS_SUCCESS;
}

WcStatus ProfileManager::ExportProfile(WcProfile* profile, const std::u16string& path,
                                       const std::u16string& password) {
    if (!password.empty()) {
        return WC_STATUS_NOT_SUPPORTED;  // files are not encrypted; only owner-only
    }
    driver::Bytes bytes;
    {
        const std::lock_guard lock(mutex_);
        const Profile* found = Find(profile);
        if (found == nullptr) {
            return WC_STATUS_NOT_FOUND;
        }
        bytes = EncodeProfile(found->data_);
    }
    return WriteOwnerOnlyFile(path, bytes) ? WC_STATUS_SUCCESS : STORAGE_ERROR_WRITE;
}

WcStatus ProfileManager::ImportProfile(WcProfile** profile, const std::u16string& path) {
    if (profile == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *profile = nullptr;
    // Reading, decoding and validating need no shared state and run before the lock. Each stage
    // has its own status: unreadable, not a profile file, or well formed with values out of range.
    const std::optional<driver::Bytes> bytes = ReadSmallFile(path, kMaxProfileFile);
    if (!bytes) {
        return STORAGE_ERROR_READ;
    }
    const std::optional<WcProfileData> data = DecodeProfile(*bytes);
    if (!data) {
        return WC_STATUS_BAD_FILE;
    }
    if (ValidateProfileData(*data, 0) != WC_STATUS_SUCCESS) {
        return WC_STATUS_INVALID_PROFILE;
    }
    const std::lock_guard lock(mutex_);
    // The name check and the addition share one hold of the lock, so two imports of the same name
    // at once cannot both succeed.
    if (FindByName(data->name, nullptr) != nullptr) {
        return WC_STATUS_PROFILE_EXISTS;
    }
    WcStatus status = WC_STATUS_SUCCESS;
    *profile = AddProfile(*data, status);
    return status;
}

// Looks only at its argument, so it needs no lock and may be called with or without it. The key is
// checked only for pre-shared key security; with other types it need only fit the text bound.
WcStatus ProfileManager::ValidateProfileData(const WcProfileData& data, int /*reserved*/) {
    const bool valid = !data.name.empty() && FitsProfileFormat(data) && data.networkType <= 1 &&
                       data.securityType <= kMaxSecurityType && data.keyIndex < 4 &&
                       IsKnownAuthentication(data.authentication) &&
                       IsKnownEncryption(data.encryption) &&
                       (data.securityType != WC_SECURITY_PSK || IsValidPsk(data.key)) &&
                       (data.scope == 0 || data.scope == 2);
    return valid ? WC_STATUS_SUCCESS : WC_STATUS_INVALID_PROFILE;
}

// Replaces the record of an existing profile under its unchanged id, also when the name changes.
// Must be called without the lock.
WcStatus ProfileManager::Store(Profile& profile, const WcProfileData& data) {
    if (ValidateProfileData(data, 0) != WC_STATUS_SUCCESS) {
        return WC_STATUS_INVALID_PROFILE;
    }
    const std::lock_guard lock(mutex_);
    // Checked under the lock, since the profile may have been deleted or have vanished in a
    // refresh after the caller got its pointer.
    if (!profile.stored_) {
        return STORAGE_ERROR;
    }
    if (FindByName(data.name, &profile) != nullptr) {
        return WC_STATUS_PROFILE_EXISTS;
    }
    const RegistryKey store(HKEY_LOCAL_MACHINE, kProfileStorePath, true);
    if (!store.SetBinary(profile.Id(), EncodeProfile(data))) {
        return STORAGE_ERROR_WRITE;
    }
    // Memory follows the registry: after a failed write the old record still stands in both.
    profile.data_ = data;
    return WC_STATUS_SUCCESS;
}

// Only records the setting; the loaded profiles stay as they are, and no member is touched, so no
// lock is taken.
WcStatus ProfileManager::SetProfileSource(const std::u16string& source) {
    const RegistryKey settings(HKEY_LOCAL_MACHINE, kSettingsPath, true);
    return settings.SetText(u"ProfileSource", source) ? WC_STATUS_SUCCESS : STORAGE_ERROR_WRITE;
}

WcStatus ProfileManager::Put(const WcProfileData& data) {
    if (ValidateProfileData(data, 0) != WC_STATUS_SUCCESS) {
        return WC_STATUS_INVALID_PROFILE;
    }
    Profile* existing = nullptr;
    {
        const std::lock_guard lock(mutex_);
        existing = FindByName(data.name, nullptr);
        if (existing == nullptr) {
            WcStatus status = WC_STATUS_SUCCESS;
            AddProfile(data, status);
            return status;
        }
    }
    // The lock is released by now, because Store takes it again. If the profile is deleted in
    // between, the pointer still holds, as retired objects are kept, and Store answers with a
    // storage error.
    return Store(*existing, data);
}

std::optional<WcProfileData> ProfileManager::DataByName(const std::u16string& name) {
    const std::lock_guard lock(mutex_);
    const Profile* profile = FindByName(name, nullptr);
    // Returns a copy, which stays usable after the lock is released and the profile changes.
    return profile != nullptr ? std::optional(profile->data_) : std::nullopt;
}

std::vector<std::u16string> ProfileManager::Names() {
    const std::lock_guard lock(mutex_);
    std::vector<std::u16string> names;
    for (const auto& profile : profiles_) {
        names.push_back(profile->data_.name);
    }
    return names;
}

}  // namespace clientcore
