/*
 * Maps open registry handles to the database ids of their keys. A handle is the address of a small
 * heap object that the table owns, so it is unique while open, and an unknown pointer is only
 * compared, not read. The three roots have fixed ids outside the table and need no opening or
 * closing.
 */
#include "key_handles.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "registry/registry.h"

namespace {

struct KeyHandle {
    RegistryKeyId key;
};

class HandleTable {
public:
    HKEY Open(RegistryKeyId key) {
        auto handle = std::make_unique<KeyHandle>(KeyHandle{key});
        // Read before the move, which leaves handle null; the address is the key under which its
        // own object is stored.
        HKEY result = handle.get();
        std::lock_guard lock(mutex_);
        handles_.emplace(result, std::move(handle));
        return result;
    }
    bool Close(HKEY handle) {
        std::lock_guard lock(mutex_);
        // A second close finds no entry and answers false.
        return handles_.erase(handle) == 1;
    }
    std::optional<RegistryKeyId> Find(HKEY handle) {
        std::lock_guard lock(mutex_);
        const auto found = handles_.find(handle);
        if (found == handles_.end())
            return std::nullopt;
        return found->second->key;
    }

private:
    std::mutex mutex_;  // guards handles_
    std::unordered_map<HKEY, std::unique_ptr<KeyHandle>> handles_;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

HKEY OpenKeyHandle(RegistryKeyId key) {
    return Table().Open(key);
}

bool CloseKeyHandle(HKEY handle) {
    return Table().Close(handle);
}

bool IsPredefinedKey(HKEY handle) {
    return handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER ||
           handle == HKEY_LOCAL_MACHINE;
}

std::optional<RegistryKeyId> KeyOfHandle(HKEY handle) {
    if (handle == HKEY_CLASSES_ROOT)
        return RegistryDatabase::kClassesRoot;
    if (handle == HKEY_CURRENT_USER)
        return RegistryDatabase::kCurrentUser;
    if (handle == HKEY_LOCAL_MACHINE)
        return RegistryDatabase::kLocalMachine;
    return Table().Find(handle);
}
