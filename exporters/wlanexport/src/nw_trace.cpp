/*
 * Keeps one trace level and one listener for the whole module, whichever exporter object set them.
 * A trace call is filtered by level, composed and delivered under a single lock, so lines from
 * several threads reach the listener one at a time. Another thread that changes the level or
 * listener waits until a running delivery returns.
 */
#include "nw_trace.h"

#include <cstdarg>

#include "com/com_ptr.h"
#include "runtime/kernel_objects.h"
#include "storebase/store_trace.h"

namespace {

class CNwTraceState {
public:
    void SetLevel(KrlTraceLevel level) {
        runtime::CSectionLock lock(section_);
        level_ = level;
    }
    void SetListener(IKrlProfileStoreListener* listener, const void* owner) {
        runtime::CSectionLock lock(section_);
        listener_ = ComPtr<IKrlProfileStoreListener>(listener);
        // Without a listener there is no owner, so a later Forget finds nothing to match.
        owner_ = listener ? owner : nullptr;
    }
    void Forget(const void* owner) {
        runtime::CSectionLock lock(section_);
        // If A sets a listener and B then sets another, A's Forget leaves B's in place.
        if (owner_ == owner) {
            listener_ = nullptr;
            owner_ = nullptr;
        }
    }
    void Trace(int level, const WCHAR* format, va_list args) {
        runtime::CSectionLock lock(section_);
        // Higher numbers are more detailed: at level 2, errors (1) and warnings (2) pass and 3 is
        // dropped before any formatting.
        if (level > level_)
            return;
        const std::u16string line = ComposeStoreTraceLine(u"NWF_PE: ", level, format, args);
        if (listener_) {
            ComPtr<IKrlProfileStoreListener> listener = listener_;  // the listener may clear itself
            DeliverStoreTraceLine(listener.Get(), line);
        }
    }

private:
    runtime::CCriticalSection section_;
    // Guarded by section_.
    int level_ = KrlTraceLevel_Off;
    ComPtr<IKrlProfileStoreListener> listener_;
    const void* owner_ = nullptr;
};

CNwTraceState g_trace;  // made when the module loads, gone when it unloads

}  // namespace

void NwSetTraceLevel(KrlTraceLevel level) {
    g_trace.SetLevel(level);
}

void NwSetTraceListener(IKrlProfileStoreListener* listener, const void* owner) {
    g_trace.SetListener(listener, owner);
}

void NwForgetTraceListener(const void* owner) {
    g_trace.Forget(owner);
}

void NwTrace(int level, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    g_trace.Trace(level, format, args);
    va_end(args);
}
