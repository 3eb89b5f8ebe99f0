// The library's trace: off, appended to a file, or written to the standard output, one line per
// call. Lines are the caller's; the library itself writes no key or password into them.
#pragma once

#include <mutex>
#include <string>

#include "clientcore/clientcore.h"

namespace clientcore {

class TraceLog final : public WcTrace {
public:
    WcStatus SetTraceMode(uint32_t mode, const std::u16string& file) override;
    WcStatus Trace(const std::u16string& line) override;

private:
    std::mutex mutex_;
    uint32_t mode_ = 0;  // guarded by mutex_
    std::string file_;   // guarded by mutex_
};

}  // namespace clientcore
