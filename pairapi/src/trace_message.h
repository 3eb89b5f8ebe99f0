// The setup API's process-wide trace: the lines of objects that belong to no single IKrlApi
// object (attribute lists, the codec, adapters, engines, supplicants) go to one trace target, the
// first API root of the process, under one process-wide lock (recursive, as a critical section),
// so that they reach the client one at a time. Without a target the lines are dropped.
#pragma once

#include <cstdarg>

#include "pairapi/pairapi.h"
#include "win32/types.h"

// What the trace target does with a line: filters it by level, formats it and delivers it.
class CKrlTraceTarget {
public:
    // Whether a line of `level` would be delivered now (the level is in force and a listener set).
    virtual bool Wants(int level) = 0;
    virtual void Trace(int level, const WCHAR* format, va_list args) = 0;

protected:
    ~CKrlTraceTarget() = default;
};

// Makes `target` the process's trace target when there is none; true when it became it.
bool RegisterKrlTraceTarget(CKrlTraceTarget* target);
// Clears the trace target when it is `target`.
void UnregisterKrlTraceTarget(CKrlTraceTarget* target);

// Traces one line through the target, under the trace lock.
void TraceMessage(int level, const WCHAR* format, ...);
// Whether a line of `level` would be delivered: texts that cost work to build (attribute lists)
// are built only then.
bool TraceWanted(int level);
// Traces `format` with the list's display text (secrets masked) as its one %s, building the text
// only when the line will be delivered.
void TraceAttrList(int level, const WCHAR* format, IKrlAttrList* list);
