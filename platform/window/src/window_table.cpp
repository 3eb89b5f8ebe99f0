// The process's windows: one record per window, found by its handle.
//
// A handle is (process id << 24) + a counter, never reused, so a window of another process is
// told apart by its handle alone and a stale handle stays unknown.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "win32/thread.h"
#include "window/cwnd.h"
#include "window_internal.h"
#include "window_object_access.h"

// Owns the window records and carries them from creation to destruction. CreateWindowRecord enters
// a record and binds its object, Announce then reports it to the back end, and DestroyWindowTree
// takes it out again. One lock guards the table; it is recursive because functions holding it call
// KrlFindWindowRecord, which locks again. Messages, back-end calls and PostNcDestroy run after
// this code has released its own hold on the lock.
std::recursive_mutex& KrlWindowRecordLock() {
    static auto* lock = new std::recursive_mutex;  // never destroyed, as the table
    return *lock;
}

namespace krlwin {
namespace {

struct WindowTable {
    std::map<uintptr_t, std::unique_ptr<KrlWindowRecord>> records;  // guarded by the record lock
    // Holds every window created without a parent, owned ones included.
    std::vector<HWND> top_level;                                    // in creation order
    uintptr_t next = 0;
};

// Never destroyed: the window directory's thread may read it until the process is gone.
WindowTable& Table() {
    static auto* table = new WindowTable;
    return *table;
}

// The low 24 bits are left for the counter: process 0x1234 gives 0x1234000000, and its third
// window is 0x1234000003.
uintptr_t ProcessBits() {
    return static_cast<uintptr_t>(getpid()) << 24;
}

}  // namespace

// Compares the process part only, so the handle of a window already destroyed here still counts as
// local.
bool IsLocal(HWND window) {
    uintptr_t value = reinterpret_cast<uintptr_t>(window);
    return (value & ~uintptr_t{0xFFFFFF}) == ProcessBits();
}

HWND CreateWindowRecord(const WindowSpec& spec, CWnd* object) {
    std::lock_guard lock(KrlWindowRecordLock());
    WindowTable& table = Table();
    auto record = std::make_unique<KrlWindowRecord>();
    // The counter is raised before use, so the first handle ends in 1.
    HWND hwnd = reinterpret_cast<HWND>(ProcessBits() | ++table.next);
    record->hwnd = hwnd;
    record->kind = spec.kind;
    record->id = spec.id;
    // Visibility is kept in the record's own flag; GetWindowLongPtrW adds the bit back.
    record->style = spec.style & ~WS_VISIBLE;
    record->text = spec.text;
    record->parent = spec.parent;
    record->owner = spec.owner;
    record->rect = spec.rect;
    record->enabled = (spec.style & WS_DISABLED) == 0;
    record->object = object;
    record->thread = GetCurrentThreadId();
    record->placement.length = sizeof(WINDOWPLACEMENT);
    record->placement.showCmd = SW_SHOWNORMAL;
    record->placement.rcNormalPosition = spec.rect;
    if (spec.parent != nullptr) {
        if (KrlWindowRecord* parent = KrlFindWindowRecord(spec.parent)) {
            parent->children.push_back(hwnd);
        }
    } else {
        table.top_level.push_back(hwnd);
    }
    table.records.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(record));
    if (object != nullptr) {
        KrlWindowAccess::Bind(*object, hwnd);
    }
    return hwnd;
}

void Announce(HWND window) {
    Changed(window, KrlWindowChange::Created);
}

void Changed(HWND window, KrlWindowChange change) {
    // A change to a window whose record is gone is dropped.
    if (KrlFindWindowRecord(window) != nullptr) {
        KrlWindowBackend().WindowChanged(window, change);
    }
}

bool DestroyWindowTree(HWND window) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return false;
    }
    // Windows it owns go first, then the window itself: WM_DESTROY before its children's.
    for (HWND owned : KrlTopLevelWindows()) {
        // The loop runs over a copy, and an earlier pass may have destroyed this window too, hence
        // the null test.
        KrlWindowRecord* other = KrlFindWindowRecord(owned);
        if (other != nullptr && other->owner == window) {
            DestroyWindowTree(owned);
        }
    }
    // Sent while the record still exists, so the back end can still look the window up.
    KrlWindowBackend().WindowChanged(window, KrlWindowChange::Destroyed);
    CallWindow(window, WM_DESTROY, 0, 0);
    // If the WM_DESTROY handler destroyed the window itself, the nested call has done the
    // remaining work.
    record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return true;
    }
    // Each child erases itself from the parent's list as it goes, so the loop needs a copy.
    std::vector<HWND> children = record->children;
    for (HWND child : children) {
        DestroyWindowTree(child);
    }
    // Done after WM_DESTROY and the children, so messages their handlers queued for this window go
    // as well.
    ForgetWindowMessages(window);
    CWnd* object = nullptr;
    {
        std::lock_guard lock(KrlWindowRecordLock());
        WindowTable& table = Table();
        auto it = table.records.find(reinterpret_cast<uintptr_t>(window));
        if (it == table.records.end()) {
            return true;
        }
        // Saved before the erase below frees the record.
        object = it->second->object;
        HWND parent = it->second->parent;
        if (KrlWindowRecord* parent_record = KrlFindWindowRecord(parent)) {
            std::erase(parent_record->children, window);
        }
        std::erase(table.top_level, window);
        table.records.erase(it);
    }
    if (object != nullptr) {
        // The object loses its handle before PostNcDestroy, which may delete the object; nothing
        // touches it afterwards.
        KrlWindowAccess::Unbind(*object);
        object->PostNcDestroy();
    }
    return true;
}

// Follows parents, not owners, so an owned dialog is its own top-level window.
HWND TopLevelOf(HWND window) {
    for (KrlWindowRecord* record = KrlFindWindowRecord(window); record != nullptr;
         record = KrlFindWindowRecord(record->parent)) {
        if (record->parent == nullptr) {
            return record->hwnd;
        }
    }
    return nullptr;
}

}  // namespace krlwin

// The lock covers the lookup only; the returned pointer stays valid until DestroyWindowTree erases
// the record.
KrlWindowRecord* KrlFindWindowRecord(HWND window) {
    std::lock_guard lock(KrlWindowRecordLock());
    auto& records = krlwin::Table().records;
    auto it = records.find(reinterpret_cast<uintptr_t>(window));
    return it == records.end() ? nullptr : it->second.get();
}

// Returns a copy, so callers can loop over it while windows come and go.
std::vector<HWND> KrlTopLevelWindows() {
    std::lock_guard lock(KrlWindowRecordLock());
    return krlwin::Table().top_level;
}
