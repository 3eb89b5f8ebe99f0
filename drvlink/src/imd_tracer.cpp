#include "imd_tracer.h"

#include "win32/text.h"

namespace {

constexpr char16_t kErrorPrefix[] = u"ERROR: ";
constexpr char16_t kNoPrefix[] = u"";

}  // namespace

void CImdTracer::Trace(int level, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    TraceV(level, format, args);
    va_end(args);
}

void CImdTracer::TraceV(int level, const char16_t* format, va_list args) {
    if (level > trace_level_.load(std::memory_order_relaxed)) {
        return;
    }
    const std::u16string line =
        ComposeImdTraceLine(level == kErrorLevel ? kErrorPrefix : kNoPrefix, format, args);
    DeliverTrace(line.c_str());
}

void CImdTracer::Forward(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::u16string line = ComposeImdTraceLine(kNoPrefix, format, args);
    va_end(args);
    DeliverTrace(line.c_str());
}

std::u16string ComposeImdTraceLine(const char16_t* prefix, const char16_t* format, va_list args) {
    constexpr size_t kTraceLineUnits = 1024;
    return FormatTraceLine(kTraceLineUnits, ExactFill::Cuts, prefix, format, args).text;
}
