// Worker threads: COSThread runs a runnable object on a thread of its own and lets its owner wait
// for the thread's end with a time limit. Threads are stopped cooperatively: the owner signals a
// stop of its own, then waits with a limit and leaves a thread that does not end alone.
#pragma once

#include <atomic>
#include <memory>

#include "runtime/runtime_variant.h"
#include "win32/types.h"

// The body of a worker thread; its result becomes the thread's exit code.
class IRunnable {
public:
    virtual DWORD Run() = 0;

protected:
    ~IRunnable() = default;
};

// The second thread body of a class that runs two threads of its own.
class IRunnable2 {
public:
    virtual DWORD Run2() = 0;

protected:
    ~IRunnable2() = default;
};

// Holds at most one thread at a time. Start, Wait and the destructor belong to the owner's
// controlling thread; ThreadId may be read by any thread (for tracing).
class COSThread {
#if KRL_RUNTIME_HAS_THREAD_STOP
    class CStopState;  // the stop request and the running step, shared by owner and thread
#endif

public:
    COSThread();
    // Closes the handle of a thread still held; neither stops nor waits for the thread.
    virtual ~COSThread();
    COSThread(const COSThread&) = delete;
    COSThread& operator=(const COSThread&) = delete;

    // Starts a thread that runs `runnable` and holds it. Called on a new object or after a Wait
    // that answered true. False when the thread could not be started: nothing is held.
    bool Start(IRunnable* runnable);
    bool Start(IRunnable2* runnable);

    // True at once when no thread is held. Otherwise waits up to `milliseconds` (INFINITE allowed)
    // for the thread's end: false when the time passed first (the thread stays held); in every
    // other case the thread is let go (a failed wait counts as its end) and the answer is true.
    bool Wait(DWORD milliseconds);

    // The held thread's id, 0 when none.
    DWORD ThreadId() const {
        return thread_id_.load();
    }

#if KRL_RUNTIME_HAS_THREAD_STOP
    // The cooperative stand-in for suspending the thread (POSIX cannot suspend a running thread).
    // The thread does its work in steps (CStep); a stop request refuses every later step and waits
    // up to `milliseconds` for a step that is running to end. True when no step runs any more, so
    // the thread does no further work and touches nothing of its owner's from then on (it may
    // still be finishing its body). False when no thread is held, or when the step still ran when
    // the time passed (the stop stays requested; the step is the last).
    bool RequestStop(DWORD milliseconds);

    // A step of the calling worker thread's work, from construction to destruction. It runs only
    // when the thread's owner has not requested a stop; test it before working. On a thread not
    // started by a COSThread every step runs. Steps may nest.
    class CStep {
    public:
        CStep();
        ~CStep();
        CStep(const CStep&) = delete;
        CStep& operator=(const CStep&) = delete;

        explicit operator bool() const { return entered_; }

    private:
        CStopState* state_;  // the calling thread's, or null
        bool entered_;
    };
#endif

private:
    struct CLaunch;

    bool Launch(std::unique_ptr<CLaunch> launch);
    static DWORD ThreadEntry(LPVOID parameter);

    HANDLE thread_ = nullptr;  // this object's own handle of the held thread
    std::atomic<DWORD> thread_id_{0};
#if KRL_RUNTIME_HAS_THREAD_STOP
    std::shared_ptr<CStopState> stop_;  // shared with the held thread
    // The stop state of the COSThread thread running on the calling thread, for its steps; set
    // for the whole of the thread's body.
    static thread_local CStopState* current_stop_;
#endif
};
