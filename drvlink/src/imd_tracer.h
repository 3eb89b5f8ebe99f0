// Trace formatter shared by the root and the adapter links: lines above the object's trace level
// are dropped, level-1 lines begin "ERROR: ", and a line is at most 1024 UTF-16 units, a cut one
// ending " ...\n". The owner decides where a composed line goes. Tracing never throws: a line
// that cannot be composed or delivered (memory ran out, the listener threw) is dropped, so that
// destructors and error paths may trace.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

class CImdTracer {
public:
    static constexpr int kErrorLevel = 1;

    void SetTraceLevel(int level) { trace_level_.store(level, std::memory_order_relaxed); }
    // Whether a line of `level` is kept: texts that cost work (packet dumps) are built only then.
    bool Traces(int level) const { return level <= trace_level_.load(std::memory_order_relaxed); }

    // Formats with the wide printf family (Windows semantics: %s is a wide string).
    void Trace(int level, const char16_t* format, ...) noexcept;
    void TraceV(int level, const char16_t* format, va_list args) noexcept;

    // A line of someone else's text, delivered whatever the trace level ("IMD: %s\n").
    void Forward(const char16_t* format, ...) noexcept;

    // A packet dump: `format`'s one %s is the hex text of the frame's first bytes, built only when
    // the line is kept.
    void TraceDump(int level, const char16_t* format, const uint8_t* frame, size_t length) noexcept;

protected:
    CImdTracer() = default;
    ~CImdTracer() = default;

    virtual void DeliverTrace(const char16_t* line) = 0;

private:
    void ComposeAndDeliver(const char16_t* prefix, const char16_t* format, va_list args) noexcept;

    std::atomic<int> trace_level_{0};
};

// Composes one line: the prefix, then the formatted text, cut to the 1024-unit buffer.
std::u16string ComposeImdTraceLine(const char16_t* prefix, const char16_t* format, va_list args);
