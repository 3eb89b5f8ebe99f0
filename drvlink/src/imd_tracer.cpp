/*
 * Formats trace lines and hands them to the virtual DeliverTrace. Trace and TraceDump drop lines
 * above the current level, while Forward skips that check and adds no prefix. Delivery goes
 * through ComposeAndDeliver, which swallows exceptions, so a failed trace does not disturb its
 * caller.
 */
#include "imd_tracer.h"

#include "packet_dump.h"
#include "win32/text.h"

namespace {

constexpr char16_t kErrorPrefix[] = u"ERROR: ";
constexpr char16_t kNoPrefix[] = u"";

}  // namespace

void CImdTracer::Trace(int level, const char16_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    TraceV(level, format, args);
    va_end(args);
}

void CImdTracer::TraceV(int level, const char16_t* format, va_list args) noexcept {
    // With the level at 3, a line of level 3 passes and one of level 4 is dropped.
    if (level > trace_level_.load(std::memory_order_relaxed)) {
        return;
    }
    ComposeAndDeliver(level == kErrorLevel ? kErrorPrefix : kNoPrefix, format, args);
}

void CImdTracer::Forward(const char16_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    ComposeAndDeliver(kNoPrefix, format, args);
    va_end(args);
}

void CImdTracer::TraceDump(int level, const char16_t* format, const uint8_t* frame,
                           size_t length) noexcept {
    // Tested before the dump is built, so a dropped line costs no formatting of the frame.
    if (!Traces(level)) {
        return;
    }
    try {
        Trace(level, format, DumpPacketBytes(frame, length).c_str());
    } catch (...) {
        // the line is dropped
    }
}

void CImdTracer::ComposeAndDeliver(const char16_t* prefix, const char16_t* format,
                                   va_list args) noexcept {
    try {
        const std::u16string line = ComposeImdTraceLine(prefix, format, args);
        // The pointer is valid only during this call, as line is destroyed right after it.
        DeliverTrace(line.c_str());
    } catch (...) {
        // the line is dropped
    }
}

std::u16string ComposeImdTraceLine(const char16_t* prefix, const char16_t* format, va_list args) {
    constexpr size_t kTraceLineUnits = 1024;
    return FormatTraceLine(kTraceLineUnits, ExactFill::Cuts, prefix, format, args).text;
}
