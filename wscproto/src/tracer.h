// The library's tracer: every class of wscproto writes its trace lines through the root's ITracer.
// Formats follow the Windows wide printf rules (%s takes wide text); the tracer adds the level's
// prefix and the line end.
#pragma once

#include "win32/types.h"

class ITracer {
public:
    virtual int GetLevel() = 0;
    virtual void Trace(int level, const WCHAR* format, ...) = 0;

protected:
    ~ITracer() = default;
};

// Levels in use.
constexpr int SC_TRACE_ERROR = 1;
constexpr int SC_TRACE_WARNING = 2;
constexpr int SC_TRACE_INFO = 3;
constexpr int SC_TRACE_PACKETS = 4;
constexpr int SC_TRACE_DETAIL = 5;
