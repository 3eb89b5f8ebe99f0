// CPReaderWriterLock: a state lock held only for the field updates, and a manual-reset event that
// releases every waiter when the lock comes free; the waiters then compete again.
#include "runtime/reader_writer_lock.h"

#include "win32/sync.h"
#include "win32/thread.h"

CPReaderWriterLock::CPReaderWriterLock() = default;
CPReaderWriterLock::~CPReaderWriterLock() = default;

// A thread that finds the lock taken clears the release event under the state lock and then
// waits for it outside. Whoever holds the lock sets the event on release, so no release is missed.

bool CPReaderWriterLock::AcquireRead(DWORD timeout, int* /*cookie*/) {
    for (;;) {
        {
            runtime::CSectionLock lock(state_lock_);
            if (!writer_) {
                ++count_;
                return true;
            }
            release_event_.Reset();
        }
        if (release_event_.Wait(timeout) != WAIT_OBJECT_0) {
            return false;
        }
    }
}

bool CPReaderWriterLock::AcquireWrite(DWORD timeout) {
    const DWORD me = GetCurrentThreadId();
    for (;;) {
        {
            runtime::CSectionLock lock(state_lock_);
            if (writer_ && owner_ == me) {
                ++count_;
                return true;
            }
            if (!writer_ && count_ == 0) {
                writer_ = true;
                count_ = 1;
                owner_ = me;
                return true;
            }
            release_event_.Reset();
        }
        if (release_event_.Wait(timeout) != WAIT_OBJECT_0) {
            return false;
        }
    }
}

void CPReaderWriterLock::ReleaseWrite() {
    runtime::CSectionLock lock(state_lock_);
    if (--count_ == 0) {
        writer_ = false;
        release_event_.Set();
    }
}

void CPReaderWriterLock::ReleaseRead(int /*cookie*/) {
    runtime::CSectionLock lock(state_lock_);
    if (--count_ == 0) {
        release_event_.Set();
    }
}

CReadLockGuard::CReadLockGuard(IReaderWriterLock* lock, DWORD timeout)
    : acquired_(lock->AcquireRead(timeout, &cookie_)), lock_(lock) {}

CReadLockGuard::~CReadLockGuard() {
    if (acquired_) {
        lock_->ReleaseRead(cookie_);
    }
}

CWriteLockGuard::CWriteLockGuard(IReaderWriterLock* lock, DWORD timeout)
    : acquired_(lock->AcquireWrite(timeout)), lock_(lock) {}

CWriteLockGuard::~CWriteLockGuard() {
    if (acquired_) {
        lock_->ReleaseWrite();
    }
}
