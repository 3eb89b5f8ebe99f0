// The extension point of the kernel layer: kernel objects, the handle table and signal changes.
//
// Every kind of handle (event, thread, device file, ...) refers to a KernelObject held in one
// process-wide handle table. A handle holds one shared reference to its object:
//   - InsertObject makes a new handle for an object;
//   - DuplicateHandle makes one more handle for the same object;
//   - CloseHandle drops a handle; when the last handle of an object is closed, the table calls the
//     object's OnClose (outside every lock of this layer) and drops its reference. Other holders of
//     the shared_ptr (a running thread, an I/O operation in progress) keep the object alive.
//   - LookupObject<T> answers the object of a handle when it is a T, else null.
//
// Waiting. WaitForSingleObject and WaitForMultipleObjects work over every kind through one
// mechanism: one process-wide signal lock guards every object's signal state, and a wait that has
// to block sleeps on a condition of its own, registered with each object it waits for; it is
// woken only when one of those objects becomes signalled.
//   - A wait holds the signal lock while it asks IsSignalled of its objects and while it calls
//     OnWaitSatisfied of the object it returns for; so both run with the signal lock held and may
//     read and change only state that is guarded by it. They must not take the SignalLock again,
//     nor any lock that is held while a SignalLock is taken.
//   - A subclass changes what IsSignalled answers only while it holds a KernelObject::SignalLock.
//     When the change makes the object signalled, it calls the lock's Wake: the object's waiters
//     are woken once the lock is released, and look again. A change to "not signalled", or a
//     signal that was already there, wakes nobody. Example:
//
//         void MyObject::Complete() {
//             KernelObject::SignalLock lock;
//             if (!done_) {
//                 done_ = true;  // read by MyObject::IsSignalled
//                 lock.Wake(*this);
//             }
//         }
//
//   - Lock order: an object's own mutex may be held while a SignalLock is taken, never the reverse.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "win32/types.h"

namespace win32 {

class SignalWaiter;  // a blocked wait, registered with the objects it waits for

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject();

    // Whether a wait on this object is satisfied now. Default: never (the object is not waitable).
    virtual bool IsSignalled() const;
    // A wait returned because of this object: an auto-reset object consumes its signal here.
    // Default: nothing.
    virtual void OnWaitSatisfied();
    // The last handle of this object was closed. Default: nothing.
    virtual void OnClose();

    // Holds the process-wide signal lock; on destruction releases it, then wakes the waiters of
    // the objects passed to Wake.
    class SignalLock {
    public:
        SignalLock();
        ~SignalLock();
        SignalLock(const SignalLock&) = delete;
        SignalLock& operator=(const SignalLock&) = delete;

        // `object` has become signalled under this lock. Never fails, also when memory is short.
        void Wake(const KernelObject& object) noexcept;

    private:
        std::unique_lock<std::mutex> lock_;
        std::vector<std::shared_ptr<SignalWaiter>> woken_;
    };

private:
    friend class SignalWaiter;
    std::vector<std::shared_ptr<SignalWaiter>> waiters_;  // guarded by the signal lock
};

// A new handle to `object`; null (with ERROR_INVALID_PARAMETER) for a null object.
HANDLE InsertObject(std::shared_ptr<KernelObject> object);

// The object of a handle; null for a pseudo-handle, a closed or an unknown handle.
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupObject(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupKernelObject(handle));
}

}  // namespace win32
