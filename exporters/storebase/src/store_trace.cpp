/*
 * Turns a format and its arguments into one line, and passes a finished line to a listener; the
 * two steps share no state, so level filtering and locking are the caller's part.
 */
#include "storebase/store_trace.h"

#include "win32/text.h"
#include "win32/thread.h"

namespace {

constexpr size_t kTraceLineUnits = 1024;

}  // namespace

std::u16string ComposeStoreTraceLine(const WCHAR* tag, int level, const WCHAR* format,
                                     va_list args) {
    std::u16string prefix = tag;
    // Levels other than these two get the tag alone.
    if (level == KrlTraceLevel_ErrorOnly)
        prefix += u"ERROR: ";
    else if (level == KrlTraceLevel_Warnings)
        prefix += u"WARNING: ";
    return FormatTraceLine(kTraceLineUnits, ExactFill::Cuts, prefix.c_str(), format, args).text;
}

void DeliverStoreTraceLine(IKrlProfileStoreListener* listener, const std::u16string& line) {
    // The listener only borrows this BSTR and must copy what it keeps.
    BSTR message = SysAllocStringLen(line.data(), static_cast<UINT>(line.size()));
    listener->OnKrlProfileStoreTraceMessage(static_cast<LONG>(GetCurrentThreadId()), message);
    SysFreeString(message);
}
