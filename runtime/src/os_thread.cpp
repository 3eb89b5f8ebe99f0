// COSThread: a thread created suspended, held through this object's own duplicate of its handle,
// then resumed.
#include "runtime/os_thread.h"

#include "runtime/kernel_objects.h"
#include "win32/exception_result.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/thread.h"

#if KRL_RUNTIME_HAS_THREAD_STOP
class COSThread::CStopState {
public:
    // Begins a step: false once a stop was requested.
    bool EnterStep() {
        runtime::CSectionLock lock(lock_);
        if (stop_requested_) {
            return false;
        }
        if (steps_++ == 0) {
            idle_.Reset();
        }
        return true;
    }

    void LeaveStep() {
        runtime::CSectionLock lock(lock_);
        if (--steps_ == 0) {
            idle_.Set();
        }
    }

    // Refuses every later step; true once no step runs, within `milliseconds`.
    bool Request(DWORD milliseconds) {
        {
            runtime::CSectionLock lock(lock_);
            stop_requested_ = true;
            if (steps_ == 0) {
                return true;
            }
        }
        return idle_.Wait(milliseconds) == WAIT_OBJECT_0;
    }

private:
    runtime::CCriticalSection lock_;
    runtime::CManualResetEvent idle_{true};  // set while no step runs
    bool stop_requested_ = false;            // guarded by lock_
    int steps_ = 0;                          // steps running, guarded by lock_
};

#endif

// What a new thread runs: exactly one of the two bodies, and in pairapi its stop state.
struct COSThread::CLaunch {
    IRunnable* runnable = nullptr;
    IRunnable2* runnable2 = nullptr;
#if KRL_RUNTIME_HAS_THREAD_STOP
    std::shared_ptr<CStopState> stop = std::make_shared<CStopState>();
#endif

    DWORD Run() const {
#if KRL_RUNTIME_HAS_THREAD_STOP
        current_stop_ = stop.get();  // lives until the thread ends, with this record
#endif
        return runnable != nullptr ? runnable->Run() : runnable2->Run2();
    }
};

#if KRL_RUNTIME_HAS_THREAD_STOP
thread_local COSThread::CStopState* COSThread::current_stop_ = nullptr;

COSThread::CStep::CStep()
    : state_(current_stop_), entered_(state_ == nullptr || state_->EnterStep()) {}

COSThread::CStep::~CStep() {
    if (entered_ && state_ != nullptr) {
        state_->LeaveStep();
    }
}

bool COSThread::RequestStop(DWORD milliseconds) {
    return thread_ != nullptr && stop_->Request(milliseconds);
}
#endif

COSThread::COSThread() = default;

COSThread::~COSThread() {
    if (thread_ != nullptr) {
        CloseHandle(thread_);
    }
}

bool COSThread::Start(IRunnable* runnable) {
    auto launch = std::make_unique<CLaunch>();
    launch->runnable = runnable;
    return Launch(std::move(launch));
}

bool COSThread::Start(IRunnable2* runnable) {
    auto launch = std::make_unique<CLaunch>();
    launch->runnable2 = runnable;
    return Launch(std::move(launch));
}

bool COSThread::Launch(std::unique_ptr<CLaunch> launch) {
    DWORD id = 0;
    const HANDLE created =
        CreateThread(nullptr, 0, &COSThread::ThreadEntry, launch.get(), CREATE_SUSPENDED, &id);
    if (created == nullptr) {
        return false;
    }
#if KRL_RUNTIME_HAS_THREAD_STOP
    stop_ = launch->stop;
#endif
    launch.release();  // the thread owns its launch record from here on
    HANDLE held = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), created, GetCurrentProcess(), &held,
                        KRL_RUNTIME_THREAD_ACCESS, FALSE, 0)) {
        thread_ = held;
        thread_id_ = id;
    }
    ResumeThread(created);
    CloseHandle(created);
    return thread_ != nullptr;
}

DWORD COSThread::ThreadEntry(LPVOID parameter) {
    const std::unique_ptr<CLaunch> launch(static_cast<CLaunch*>(parameter));
    // An exception leaving a thread's body would end the process: the thread ends instead, with
    // the exception's answer as its exit code.
    try {
        return launch->Run();
    } catch (...) {
        return static_cast<DWORD>(CurrentExceptionResult());
    }
}

bool COSThread::Wait(DWORD milliseconds) {
    if (thread_ == nullptr) {
        return true;
    }
    if (WaitForSingleObject(thread_, milliseconds) == WAIT_TIMEOUT) {
        return false;
    }
    CloseHandle(thread_);
    thread_ = nullptr;
    thread_id_ = 0;
#if KRL_RUNTIME_HAS_THREAD_STOP
    stop_.reset();
#endif
    return true;
}
