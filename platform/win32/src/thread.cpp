// Threads on std::thread: suspended start, waitable end, exit codes and 32-bit ids.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "thread_object.h"
#include "win32/errors.h"
#include "win32/thread.h"

namespace win32 {
namespace {

// Runs a start routine on a detached std::thread and keeps the thread's state in a ThreadObject
// shared by the thread and its handle. The new thread records its id and object in thread-local
// variables, waits at a gate until the suspend count is 0, runs the routine and passes the result
// to End, which signals the object. Threads started elsewhere get an id and an object only when
// one is asked for. The constant is the error result of the suspend calls, because 0 is a valid
// previous count.
constexpr DWORD kSuspendFailed = static_cast<DWORD>(-1);

// Ids run 4, 8, 12 and so on; 0 is left to mean that t_thread_id isn't set yet.
DWORD NextThreadId() {
    static std::atomic<DWORD> last{0};
    return last.fetch_add(4) + 4;
}

class ThreadObject final : public KernelObject {
public:
    ThreadObject(DWORD id, DWORD suspend_count) : id_(id), suspend_count_(suspend_count) {}

    DWORD Id() const { return id_; }

    bool IsSignalled() const override { return ended_.load(); }

    DWORD ExitCode() const { return exit_code_.load(); }

    void End(DWORD exit_code) {
        SignalLock lock;
        // The code is stored before the flag, so whoever sees the thread as ended also reads its
        // final exit code.
        exit_code_.store(exit_code);
        ended_.store(true);
        lock.Wake(*this);
    }

    // Blocks until the suspend count is 0.
    void WaitUntilResumed() {
        std::unique_lock lock(gate_mutex_);
        // The predicate is checked under the mutex before sleeping, so a resume that came earlier
        // isn't missed.
        resumed_.wait(lock, [this] { return suspend_count_ == 0; });
    }

    // Returns the count from before the call: 1 when this call lets the thread go, 0 when it was
    // already running and nothing changes.
    DWORD Resume() {
        std::lock_guard lock(gate_mutex_);
        const DWORD before = suspend_count_;
        if (suspend_count_ > 0 && --suspend_count_ == 0) {
            resumed_.notify_all();
        }
        return before;
    }

private:
    const DWORD id_;
    std::atomic<bool> ended_{false};
    std::atomic<DWORD> exit_code_{STILL_ACTIVE};
    std::mutex gate_mutex_;
    std::condition_variable resumed_;
    DWORD suspend_count_;  // guarded by gate_mutex_
};

// The calling thread's object; CreateThread sets it at the thread's start, other threads get one
// on first use and mark it ended (exit code 0) when their thread-local storage goes.
struct CurrentThread {
    std::shared_ptr<ThreadObject> object;
    bool foreign = false;

    ~CurrentThread() {
        // A thread from CreateThread has already called End with its own result, which a second
        // End would overwrite with 0.
        if (foreign) {
            object->End(0);
        }
    }
};

thread_local CurrentThread t_current;
thread_local DWORD t_thread_id = 0;

}  // namespace

std::shared_ptr<KernelObject> CurrentThreadObject() {
    if (!t_current.object) {
        t_current.object = std::make_shared<ThreadObject>(GetCurrentThreadId(), 0);
        t_current.foreign = true;
    }
    return t_current.object;
}

}  // namespace win32

HANDLE CreateThread(LPSECURITY_ATTRIBUTES /*attributes*/, SIZE_T /*stack_size*/,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creation_flags,
                    LPDWORD thread_id) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const DWORD suspend_count = (creation_flags & CREATE_SUSPENDED) != 0 ? 1 : 0;
    auto object = std::make_shared<win32::ThreadObject>(win32::NextThreadId(), suspend_count);
    try {
        // The lambda holds its own reference, so the object lives until the thread ends even if
        // its handle is closed first.
        std::thread([object, start, parameter] {
            win32::t_thread_id = object->Id();
            win32::t_current.object = object;
            object->WaitUntilResumed();
            object->End(start(parameter));
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Unless it was created suspended, the thread may already be running before its id is stored
    // here.
    if (thread_id != nullptr) {
        *thread_id = object->Id();
    }
    return win32::InsertObject(std::move(object));
}

DWORD ResumeThread(HANDLE thread) {
    auto object = win32::LookupObject<win32::ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return win32::kSuspendFailed;
    }
    return object->Resume();
}

DWORD SuspendThread(HANDLE /*thread*/) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return win32::kSuspendFailed;
}

// The code reads STILL_ACTIVE until End runs, so a routine that returns that very value looks as
// if it were still running.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
    auto object = win32::LookupObject<win32::ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (exit_code == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exit_code = object->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId() {
    if (win32::t_thread_id == 0) {
        win32::t_thread_id = win32::NextThreadId();
    }
    return win32::t_thread_id;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
