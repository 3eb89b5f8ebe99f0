// Manual- and auto-reset events.
#include "win32/errors.h"
#include "win32/kernel_object.h"
#include "win32/sync.h"

namespace win32 {
namespace {

class EventObject final : public KernelObject {
public:
    EventObject(bool manual_reset, bool signalled)
        : manual_reset_(manual_reset), signalled_(signalled) {}

    bool IsSignalled() const override { return signalled_; }

    void OnWaitSatisfied() override {
        if (!manual_reset_) {
            signalled_ = false;
        }
    }

    void Set(bool signalled) {
        SignalLock lock;
        if (signalled && !signalled_) {
            lock.Wake(*this);
        }
        signalled_ = signalled;
    }

private:
    const bool manual_reset_;
    bool signalled_;  // guarded by the signal lock
};

BOOL SetSignal(HANDLE event, bool signalled) {
    auto object = LookupObject<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Set(signalled);
    return TRUE;
}

}  // namespace
}  // namespace win32

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL manual_reset, BOOL initial_state,
                    LPCWSTR name) {
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return win32::InsertObject(
        std::make_shared<win32::EventObject>(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE event) {
    return win32::SetSignal(event, true);
}

BOOL ResetEvent(HANDLE event) {
    return win32::SetSignal(event, false);
}
