// The process-wide handle table, CloseHandle and DuplicateHandle.
#include <unordered_map>

#include "thread_object.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/kernel_object.h"

namespace win32 {
namespace {

// Maps handle values to shared kernel objects and counts the handles of each object, so that
// OnClose runs when the last handle goes, even while a wait or a thread still holds the object.
// InsertObject and DuplicateHandle add entries, LookupKernelObject hands out shared references and
// CloseHandle removes entries. One mutex guards the map and the counts together. The two
// pseudo-handles are constants with no entry, so the functions that take a handle test for them
// first.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

bool IsPseudoHandle(HANDLE handle) {
    return handle == kCurrentProcess || handle == kCurrentThread;
}

// Handles are multiples of 4 from 4 up and never reused, so a stale handle stays unknown.
class HandleTable {
public:
    HANDLE Insert(std::shared_ptr<KernelObject> object) {
        std::lock_guard lock(mutex_);
        // Must come before the move below, which empties object.
        ++handle_counts_[object.get()];
        next_ += 4;
        entries_.emplace(next_, std::move(object));
        return reinterpret_cast<HANDLE>(next_);
    }

    // The shared reference keeps the object alive for the caller even if another thread closes the
    // handle right afterwards.
    std::shared_ptr<KernelObject> Lookup(HANDLE handle) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
        return it == entries_.end() ? nullptr : it->second;
    }

    // Removes a handle: the object when this was its last handle (for OnClose), else null;
    // `found` tells whether the handle existed.
    std::shared_ptr<KernelObject> Remove(HANDLE handle, bool& found) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
        found = it != entries_.end();
        if (!found) {
            return nullptr;
        }
        std::shared_ptr<KernelObject> object = std::move(it->second);
        entries_.erase(it);
        auto count = handle_counts_.find(object.get());
        // With two handles, the first removal takes the count from 2 to 1 and gives null; the
        // second reaches 0 and hands the object back.
        if (--count->second > 0) {
            return nullptr;
        }
        // A count left behind could be picked up by a later object allocated at the same address.
        handle_counts_.erase(count);
        return object;
    }

private:
    std::mutex mutex_;
    uintptr_t next_ = 0;                                                    // guarded by mutex_
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> entries_;  // guarded by mutex_
    // The raw keys stay valid because entries_ holds a reference for each counted handle.
    std::unordered_map<const KernelObject*, size_t> handle_counts_;         // guarded by mutex_
};

// Never destroyed: detached threads may close handles while the process exits.
HandleTable& Table() {
    static auto* table = new HandleTable;
    return *table;
}

}  // namespace

HANDLE InsertObject(std::shared_ptr<KernelObject> object) {
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Table().Insert(std::move(object));
}

std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle) {
    return IsPseudoHandle(handle) ? nullptr : Table().Lookup(handle);
}

}  // namespace win32

BOOL CloseHandle(HANDLE object) {
    if (win32::IsPseudoHandle(object)) {
        return TRUE;
    }
    bool found = false;
    std::shared_ptr<win32::KernelObject> last = win32::Table().Remove(object, found);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (last) {
        // Remove has released the table mutex by now, so an OnClose that itself uses handles does
        // not deadlock on it.
        last->OnClose();
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE source_process, HANDLE source_handle, HANDLE target_process,
                     LPHANDLE target_handle, DWORD /*desired_access*/, BOOL /*inherit_handle*/,
                     DWORD options) {
    if (source_process != win32::kCurrentProcess || target_process != win32::kCurrentProcess ||
        target_handle == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<win32::KernelObject> object = source_handle == win32::kCurrentThread
                                                      ? win32::CurrentThreadObject()
                                                      : win32::LookupKernelObject(source_handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target_handle = win32::InsertObject(std::move(object));
    if ((options & DUPLICATE_CLOSE_SOURCE) != 0) {
        // Closing after the insert takes the count from 1 to 2 and back to 1, so OnClose does not
        // run. For the thread pseudo-handle this does nothing.
        CloseHandle(source_handle);
    }
    return TRUE;
}

HANDLE GetCurrentProcess() {
    return win32::kCurrentProcess;
}

HANDLE GetCurrentThread() {
    return win32::kCurrentThread;
}
