/*
 * Keeps the process's single root in a slot with a reference count, and hands out the managers it
 * contains. WcLoadAPI2 and Release change the slot under one mutex, so a load and a last release
 * cannot cross. The managers are members of the root, so their pointers are good just until the
 * last Release.
 */
#include "client_root.h"

#include <mutex>

#include "win32/version.h"

namespace clientcore {
namespace {

// The process's root and its references, guarded by the mutex.
struct RootSlot {
    std::mutex mutex;
    ClientRoot* root = nullptr;
    int references = 0;
};

RootSlot& Slot() {
    static RootSlot slot;
    return slot;
}

}  // namespace

ClientRoot::ClientRoot()
    : events_(std::make_shared<EventDispatcher>()),
      adapters_(events_, profiles_),
      config_(profiles_, adapters_) {}

// The event thread stops first, so that no queued event reaches a manager that is going.
ClientRoot::~ClientRoot() {
    events_->Stop();
}

uint32_t ClientRoot::GetApiVersion() {
    return 2;
}
WcAdapterManager* ClientRoot::GetAdapterManager(int) {
    return &adapters_;
}
WcProfileManager* ClientRoot::GetProfileManager(int) {
    return &profiles_;
}
WcConfigManager* ClientRoot::GetConfigManager(int) {
    return &config_;
}
WcUtility* ClientRoot::GetUtility(int) {
    return &utility_;
}
WcTrace* ClientRoot::GetTrace() {
    return &trace_;
}

uint32_t ClientRoot::GetOsVersion() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) {
        return 0;
    }
    // Major version in the high half, minor in the low: 6.1 gives 0x00060001. Zero means the query
    // failed.
    return (version.dwMajorVersion << 16) | (version.dwMinorVersion & 0xFFFF);
}

// Every component is this library, of the package's version; the reserved entry stays zero.
WcStatus ClientRoot::GetVersionInfo(WcVersionRecord* record) {
    if (record == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const WcVersionInfo package{KRL_VERSION_MAJOR, KRL_VERSION_MINOR, KRL_VERSION_PATCH,
                                KRL_VERSION_TWEAK};
    *record = WcVersionRecord{};
    for (size_t component : {0, 1, 2, 4, 5}) {
        record->versions[component] = package;
    }
    return WC_STATUS_SUCCESS;
}

void ClientRoot::Release() {
    ClientRoot* last = nullptr;
    {
        RootSlot& slot = Slot();
        const std::lock_guard lock(slot.mutex);
        // The order matters: a root that is not in the slot returns before the count is touched.
        if (slot.root != this || --slot.references > 0) {
            return;
        }
        last = slot.root;
        // The slot is emptied under the lock, so a later load makes a new root. Destruction waits
        // until the lock is dropped, since stopping the event thread must not hold up other
        // callers.
        slot.root = nullptr;
    }
    delete last;
}

}  // namespace clientcore

extern "C" Clientcore* WcLoadAPI2(uint32_t version, void* /*reserved*/) {
    if (version != WC_API_VERSION) {
        return nullptr;
    }
    clientcore::RootSlot& slot = clientcore::Slot();
    const std::lock_guard lock(slot.mutex);
    if (slot.root == nullptr) {
        slot.root = new clientcore::ClientRoot;
        slot.references = 0;
    }
    ++slot.references;
    return slot.root;
}
