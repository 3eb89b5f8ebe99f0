/*
 * Keeps the open handles of the process in one table guarded by a mutex. A handle is the address
 * of a record the table owns, and it is looked up as a key before anything behind it is read, so
 * an unknown value is simply not found.
 */
#include "service_handles.h"

#include <map>
#include <memory>
#include <mutex>

struct SC_HANDLE__ {
    services::HandleRecord record;
};

namespace services {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::map<SC_HANDLE, std::unique_ptr<SC_HANDLE__>> handles;  // guarded by mutex
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

SC_HANDLE AddHandle(HandleRecord record) {
    auto handle = std::make_unique<SC_HANDLE__>(SC_HANDLE__{std::move(record)});
    // Taken before the move below, which leaves `handle` null.
    SC_HANDLE key = handle.get();
    HandleTable& table = Table();
    const std::lock_guard lock(table.mutex);
    table.handles.emplace(key, std::move(handle));
    return key;
}

std::optional<HandleRecord> FindHandle(SC_HANDLE handle) {
    HandleTable& table = Table();
    const std::lock_guard lock(table.mutex);
    const auto found = table.handles.find(handle);
    if (found == table.handles.end()) {
        return std::nullopt;
    }
    // Returns a copy made under the lock, so it stays valid if another thread closes the handle.
    return found->second->record;
}

bool RemoveHandle(SC_HANDLE handle) {
    HandleTable& table = Table();
    const std::lock_guard lock(table.mutex);
    return table.handles.erase(handle) == 1;
}

}  // namespace services
