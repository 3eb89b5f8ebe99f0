// Kernel object defaults, the process-wide signal lock and the wait functions.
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

std::condition_variable& SignalChanged() {
    static auto* condition = new std::condition_variable;
    return *condition;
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

KernelObject::~KernelObject() = default;

bool KernelObject::IsSignalled() const {
    return false;
}

void KernelObject::OnWaitSatisfied() {}

void KernelObject::OnClose() {}

KernelObject::SignalLock::SignalLock() : lock_(SignalMutex()) {}

KernelObject::SignalLock::~SignalLock() {
    lock_.unlock();
    SignalChanged().notify_all();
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
    if (wait_all && win32::HasDuplicates(objects)) {
        return win32::WaitFailed(ERROR_INVALID_PARAMETER);
    }

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(win32::SignalMutex());
    for (;;) {
        const size_t index = win32::TrySatisfy(objects, wait_all != FALSE);
        if (index < objects.size()) {
            return WAIT_OBJECT_0 + static_cast<DWORD>(index);
        }
        if (milliseconds == INFINITE) {
            win32::SignalChanged().wait(lock);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return WAIT_TIMEOUT;
        } else {
            win32::SignalChanged().wait_until(lock, deadline);
        }
    }
}
