// Kernel object defaults, the process-wide signal lock, the waiters and the wait functions.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "win32/errors.h"
#include "win32/kernel_object.h"
#include "win32/sync.h"

namespace win32 {
namespace {

// Never destroyed: detached threads may still signal while the process exits.
std::mutex& SignalMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

using Objects = std::vector<std::shared_ptr<KernelObject>>;

// The index of the object that satisfies the wait now, or count when none does; with wait_all,
// 0 when all are signalled. Runs under the signal lock and consumes what it reports.
size_t TrySatisfy(const Objects& objects, bool wait_all) {
    if (wait_all) {
        for (const auto& object : objects) {
            if (!object->IsSignalled()) {
                return objects.size();
            }
        }
        for (const auto& object : objects) {
            object->OnWaitSatisfied();
        }
        return 0;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignalled()) {
            objects[i]->OnWaitSatisfied();
            return i;
        }
    }
    return objects.size();
}

bool HasDuplicates(Objects objects) {
    std::sort(objects.begin(), objects.end());
    return std::adjacent_find(objects.begin(), objects.end()) != objects.end();
}

DWORD WaitFailed(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

}  // namespace

// One blocked wait: its own condition, on the signal lock, registered with each object it waits
// for while it sleeps. Shared, so a signaller that took it under the lock may still wake it after
// the wait has returned (a wake-up that finds nobody does no harm).
class SignalWaiter {
public:
    // Registers a new waiter with `objects` for the lifetime of the registration; the caller holds
    // the signal lock over both ends.
    class Registration {
    public:
        explicit Registration(const Objects& objects)
            : objects_(objects), waiter_(std::make_shared<SignalWaiter>()) {
            for (const auto& object : objects_) {
                object->waiters_.push_back(waiter_);
            }
        }
        ~Registration() {
            for (const auto& object : objects_) {
                std::erase(object->waiters_, waiter_);
            }
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

        std::condition_variable& Woken() const { return waiter_->woken_; }

    private:
        const Objects& objects_;
        const std::shared_ptr<SignalWaiter> waiter_;
    };

    // Adds the object's waiters to `woken`, to be woken once the lock is released. Where memory
    // for them runs out, they are woken now, under the lock: a signal never goes unannounced.
    static void Collect(const KernelObject& object,
                        std::vector<std::shared_ptr<SignalWaiter>>& woken) noexcept {
        try {
            woken.insert(woken.end(), object.waiters_.begin(), object.waiters_.end());
        } catch (...) {
            for (const auto& waiter : object.waiters_) {
                waiter->Wake();
            }
        }
    }

    void Wake() { woken_.notify_one(); }

private:
    std::condition_variable woken_;
};

KernelObject::~KernelObject() = default;

bool KernelObject::IsSignalled() const {
    return false;
}

void KernelObject::OnWaitSatisfied() {}

void KernelObject::OnClose() {}

KernelObject::SignalLock::SignalLock() : lock_(SignalMutex()) {}

KernelObject::SignalLock::~SignalLock() {
    lock_.unlock();
    for (const auto& waiter : woken_) {
        waiter->Wake();
    }
}

void KernelObject::SignalLock::Wake(const KernelObject& object) noexcept {
    SignalWaiter::Collect(object, woken_);
}

}  // namespace win32

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                             DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        return win32::WaitFailed(ERROR_INVALID_PARAMETER);
    }
    win32::Objects objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = win32::LookupKernelObject(handles[i]);
        if (!object) {
            return win32::WaitFailed(ERROR_INVALID_HANDLE);
        }
        objects.push_back(std::move(object));
    }
    if (wait_all != FALSE && win32::HasDuplicates(objects)) {
        return win32::WaitFailed(ERROR_INVALID_PARAMETER);
    }

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const bool all = wait_all != FALSE;
    std::unique_lock lock(win32::SignalMutex());
    size_t index = win32::TrySatisfy(objects, all);
    if (index == objects.size() && milliseconds != 0) {
        const win32::SignalWaiter::Registration registration(objects);
        bool timed_out = false;
        while (index == objects.size() && !timed_out) {
            if (milliseconds == INFINITE) {
                registration.Woken().wait(lock);
            } else {
                timed_out =
                    registration.Woken().wait_until(lock, deadline) == std::cv_status::timeout;
            }
            index = win32::TrySatisfy(objects, all);
        }
    }
    return index < objects.size() ? WAIT_OBJECT_0 + static_cast<DWORD>(index) : WAIT_TIMEOUT;
}
