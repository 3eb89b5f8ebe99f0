/*
 * Hands trace lines to one registered target, with registration, level checks and delivery all
 * under the same recursive lock. The lock being recursive, a target may trace again from inside a
 * delivery on the same thread.
 */
#include "trace_message.h"

#include <mutex>
#include <string>

#include "com/bstr.h"

namespace {

struct ProcessTrace {
    std::recursive_mutex lock;  // guards target and every line's delivery
    CKrlTraceTarget* target = nullptr;
};

ProcessTrace& Trace() {
    // Built on first use, so tracing also works while other static objects are still being
    // constructed.
    static ProcessTrace trace;
    return trace;
}

}  // namespace

bool RegisterKrlTraceTarget(CKrlTraceTarget* target) {
    ProcessTrace& trace = Trace();
    std::lock_guard guard(trace.lock);
    if (trace.target)
        return false;
    trace.target = target;
    return true;
}

// Waits for a line that another thread is delivering, so after the return no delivery to this
// target is still running there.
void UnregisterKrlTraceTarget(CKrlTraceTarget* target) {
    ProcessTrace& trace = Trace();
    std::lock_guard guard(trace.lock);
    if (trace.target == target)
        trace.target = nullptr;
}

void TraceMessage(int level, const WCHAR* format, ...) {
    ProcessTrace& trace = Trace();
    std::lock_guard guard(trace.lock);
    if (!trace.target)
        return;
    va_list args;
    va_start(args, format);
    trace.target->Trace(level, format, args);
    va_end(args);
}

bool TraceWanted(int level) {
    ProcessTrace& trace = Trace();
    std::lock_guard guard(trace.lock);
    return trace.target && trace.target->Wants(level);
}

void TraceAttrList(int level, const WCHAR* format, IKrlAttrList* list) {
    if (!TraceWanted(level))
        return;
    // The text is built without the trace lock; if the target goes away meanwhile, TraceMessage
    // drops the line. A null list gives an empty text.
    ComBstr text;
    if (list)
        list->OutputToString(text.Put());
    TraceMessage(level, format, std::u16string(text.View()).c_str());
}
