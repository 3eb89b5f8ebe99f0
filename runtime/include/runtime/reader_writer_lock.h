// The reader/writer lock that guards listener pointers: read to fire a callback, write to change
// the listener. Many readers at once, one writer at a time, readers first; only the write lock
// nests. A thread that holds one kind and asks for the other waits for itself until its timeout.
#pragma once

#include "runtime/kernel_objects.h"
#include "win32/types.h"

class IReaderWriterLock {
public:
    // False when a wait ends without the lock coming free (timeout or failed wait). The timeout
    // applies afresh to each wait: a thread that loses the race after a release waits again.
    virtual bool AcquireRead(DWORD timeout, int* cookie) = 0;
    virtual bool AcquireWrite(DWORD timeout) = 0;
    virtual void ReleaseWrite() = 0;
    virtual void ReleaseRead(int cookie) = 0;

protected:
    ~IReaderWriterLock() = default;
};

// Readers have priority: a writer waits until no reader is inside, and a waiting writer does not
// hold back new readers. The cookie is neither read nor written.
class CPReaderWriterLock final : public IReaderWriterLock {
public:
    CPReaderWriterLock();
    ~CPReaderWriterLock();
    CPReaderWriterLock(const CPReaderWriterLock&) = delete;
    CPReaderWriterLock& operator=(const CPReaderWriterLock&) = delete;

    bool AcquireRead(DWORD timeout, int* cookie) override;
    bool AcquireWrite(DWORD timeout) override;
    void ReleaseWrite() override;
    void ReleaseRead(int cookie) override;

private:
    LONG count_ = 0;       // readers inside, or the writer's depth; guarded by state_lock_
    bool writer_ = false;  // guarded by state_lock_
    DWORD owner_ = 0;      // the last writer's thread id; meaningful while writer_ is set
    runtime::CCriticalSection state_lock_;
    runtime::CManualResetEvent release_event_{false};  // set when the lock comes free
};

// Holds the read lock for the scope, when it could be taken.
class CReadLockGuard {
public:
    CReadLockGuard(IReaderWriterLock* lock, DWORD timeout);
    ~CReadLockGuard();
    CReadLockGuard(const CReadLockGuard&) = delete;
    CReadLockGuard& operator=(const CReadLockGuard&) = delete;

    bool Acquired() const { return acquired_; }

private:
    int cookie_ = -1;  // first: AcquireRead may write it while acquired_ is initialised
    bool acquired_;
    IReaderWriterLock* lock_;
};

// Holds the write lock for the scope, when it could be taken.
class CWriteLockGuard {
public:
    CWriteLockGuard(IReaderWriterLock* lock, DWORD timeout);
    ~CWriteLockGuard();
    CWriteLockGuard(const CWriteLockGuard&) = delete;
    CWriteLockGuard& operator=(const CWriteLockGuard&) = delete;

    bool Acquired() const { return acquired_; }

private:
    bool acquired_;
    IReaderWriterLock* lock_;
};
