/*
 * Sends each trace line to the place chosen by the last accepted SetTraceMode; both methods hold
 * the mutex throughout, so a line never meets a half-changed setting.
 */
#include "trace.h"

#include <cstdio>

#include "win32/text.h"

namespace clientcore {

WcStatus TraceLog::SetTraceMode(uint32_t mode, const std::u16string& file) {
    // A refused call leaves the earlier mode and file in force.
    if (mode > 2 || (mode == 1 && file.empty())) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    mode_ = mode;
    file_ = Utf16ToUtf8(file);
    return WC_STATUS_SUCCESS;
}

WcStatus TraceLog::Trace(const std::u16string& line) {
    const std::lock_guard lock(mutex_);
    const std::string text = Utf16ToUtf8(line);
    if (mode_ == 2) {
        fputs(text.c_str(), stdout);
    } else if (mode_ == 1) {
        FILE* file = fopen(file_.c_str(), "a");
        if (file == nullptr) {
            return STORAGE_ERROR_WRITE;
        }
        fputs(text.c_str(), file);
        fclose(file);
    }
    return WC_STATUS_SUCCESS;
}

}  // namespace clientcore
