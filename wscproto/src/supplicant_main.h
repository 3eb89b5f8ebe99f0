// The library root: the trace level and trace sink of the whole library, and the factory of run
// objects. Every class of the library traces through the root's ITracer.
#pragma once

#include <cstdarg>

#include "tracer.h"

#include "wscproto/ISupplicantMain.h"

#include "runtime/reader_writer_lock.h"

#include <atomic>

class CSupplicantMain : public ISupplicantMain, public ITracer {
public:
    CSupplicantMain();

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    INT SetListener(ISupplicantMainListener* listener) override;
    INT SetTraceLevel(INT level) override;
    bool GetBuildVersion(INT* major, INT* minor, INT* build, INT* revision) override;
    INT GetVersion() override;
    INT Initialize() override;
    // Drops the trace sink: the client may go away now, even while run objects still hold the root.
    INT UnInitialize() override;
    INT CreateSupplicant(SuppMode mode, ISupplicant** supplicant) override;

    int GetLevel() override;
    void Trace(int level, const WCHAR* format, ...) override;

private:
    ~CSupplicantMain() override;

    // A line that cannot be composed or delivered is dropped: destructors and error paths trace.
    void TraceV(int level, const WCHAR* format, va_list args) noexcept;

    std::atomic<ULONG> references_{0};
    std::atomic<int> trace_level_{0};
    // Write lock to replace the sink, read lock (held during the callback) to trace into it.
    CPReaderWriterLock sink_lock_;
    ISupplicantMainListener* sink_ = nullptr;
};
