/*
 * Implements the library root, a reference-counted object that hands out run objects and carries
 * the trace level and sink they share. CreateSupplicant passes the root itself to the new run
 * object. A trace line passes the level check in Trace, is composed in TraceV and reaches the sink
 * under the read lock, while SetListener swaps the sink under the write lock. Entry points with a
 * function-level try turn exceptions into a result code or false.
 */
#include "supplicant_main.h"

#include "supplicant.h"

#include "runtime/version_helpers.h"
#include "win32/errors.h"
#include "win32/exception_result.h"
#include "win32/module.h"
#include "win32/text.h"

#include <cstdarg>
#include <new>

namespace {

constexpr size_t kTraceLineUnits = 1024;
constexpr DWORD kModulePathUnits = 1024;

const WCHAR* LevelPrefix(int level) {
    switch (level) {
    case SC_TRACE_ERROR:
        return u"ERROR: ";
    case SC_TRACE_WARNING:
        return u"WARNING: ";
    default:
        return nullptr;
    }
}

}  // namespace

CSupplicantMain::CSupplicantMain() = default;

CSupplicantMain::~CSupplicantMain() {
    Trace(SC_TRACE_DETAIL, u"Entering ~CSupplicantMain()");
}

HRESULT CSupplicantMain::QueryInterface(const GUID&, void**) {
    return E_NOTIMPL;
}

ULONG CSupplicantMain::AddRef() {
    return ++references_;
}

ULONG CSupplicantMain::Release() {
    // The new count is kept in a local because references_ is gone once the object has deleted
    // itself.
    ULONG count = --references_;
    if (count == 0)
        delete this;
    return count;
}

INT CSupplicantMain::SetListener(ISupplicantMainListener* listener) try {
    // Waits until running callbacks have left the read lock, so the old listener gets no more
    // lines once this returns.
    CWriteLockGuard guard(&sink_lock_, INFINITE);
    sink_ = listener;
    return 0;
} catch (...) {
    return CurrentExceptionResult();
}

INT CSupplicantMain::SetTraceLevel(INT level) try {
    trace_level_.store(level);
    return 0;
} catch (...) {
    return CurrentExceptionResult();
}

bool CSupplicantMain::GetBuildVersion(INT* major, INT* minor, INT* build, INT* revision) try {
    WCHAR path[kModulePathUnits] = {};
    if (GetModuleFileNameW(KrlThisModule(), path, kModulePathUnits) == 0)
        return false;
    return GetFileBuildVersion(path, major, minor, build, revision);
} catch (...) {
    return false;
}

INT CSupplicantMain::GetVersion() {
    return static_cast<INT>(SUPPLICANT_MAIN_VERSION);
}

INT CSupplicantMain::Initialize() {
    return 0;
}

INT CSupplicantMain::UnInitialize() try { return SetListener(nullptr); } catch (...) {
    return CurrentExceptionResult();
}

INT CSupplicantMain::CreateSupplicant(SuppMode mode, ISupplicant** supplicant) try {
    if (supplicant == nullptr)
        return 2;
    // The inner try gives out of memory its own result, 1, and a null out pointer; other
    // exceptions go to the outer handler.
    try {
        *supplicant = new CSupplicant(this, mode);
    } catch (const std::bad_alloc&) {
        Trace(SC_TRACE_ERROR, u"CreateSupplicant() failed: out of memory");
        *supplicant = nullptr;
        return 1;
    }
    (*supplicant)->AddRef();
    return 0;
} catch (...) {
    return CurrentExceptionResult();
}

int CSupplicantMain::GetLevel() {
    return trace_level_.load();
}

void CSupplicantMain::Trace(int level, const WCHAR* format, ...) {
    // Lower numbers are more severe: at level 2, errors (1) and warnings (2) pass, and info (3) is
    // skipped before any formatting. The initial level 0 silences all the named levels.
    if (trace_level_.load() < level)
        return;
    va_list args;
    va_start(args, format);
    TraceV(level, format, args);
    va_end(args);
}

void CSupplicantMain::TraceV(int level, const WCHAR* format, va_list args) noexcept try {
    CutLine line =
        FormatTraceLine(kTraceLineUnits, ExactFill::Fits, LevelPrefix(level), format, args);
    if (!line.cut)
        line.text += u'\n';
    CReadLockGuard guard(&sink_lock_, INFINITE);
    if (sink_ != nullptr)
        sink_->OnSupplicantMainTrace(line.text.c_str());
} catch (...) {
}
