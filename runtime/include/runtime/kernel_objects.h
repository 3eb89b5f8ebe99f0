// Owners of the kernel layer's objects that the runtime's classes hold: a critical section with
// its scope lock and a manual-reset event. Kept in their own namespace so that they never meet a
// library's classes of the same name.
#pragma once

#include <new>

#include "win32/handles.h"
#include "win32/sync.h"

namespace runtime {

// A recursive critical section, initialised and deleted with its owner.
class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&section_); }
    ~CCriticalSection() { DeleteCriticalSection(&section_); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

// Holds a critical section for the scope.
class CSectionLock {
public:
    explicit CSectionLock(CCriticalSection& section) : section_(section) { section_.Enter(); }
    ~CSectionLock() { section_.Leave(); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    CCriticalSection& section_;
};

// A manual-reset event, closed with its owner. Creation fails only for want of memory.
class CManualResetEvent {
public:
    explicit CManualResetEvent(bool initially_set)
        : handle_(CreateEventW(nullptr, TRUE, initially_set ? TRUE : FALSE, nullptr)) {
        if (handle_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~CManualResetEvent() { CloseHandle(handle_); }
    CManualResetEvent(const CManualResetEvent&) = delete;
    CManualResetEvent& operator=(const CManualResetEvent&) = delete;

    void Set() { SetEvent(handle_); }
    void Reset() { ResetEvent(handle_); }
    // WAIT_OBJECT_0 when set, WAIT_TIMEOUT (or WAIT_FAILED) otherwise.
    DWORD Wait(DWORD milliseconds) const { return WaitForSingleObject(handle_, milliseconds); }
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace runtime
