// CTimerThread: one-shot and periodic timers served by a thread of their own, on the 32-bit
// millisecond tick count, across its wrap.
#pragma once

#include <memory>
#include <vector>

#include "runtime/kernel_objects.h"
#include "runtime/os_thread.h"
#include "runtime/ref_object.h"
#include "win32/types.h"

// Called on the timer thread, with the thread's timer list locked: a listener may arm and kill
// timers from inside the call, and should only post the event to its own queue and return.
class ITimerListener {
public:
    virtual void OnTimer(int timer_id) = 0;

protected:
    ~ITimerListener() = default;
};

// Timers are identified by (listener, id); the same pair may be armed more than once. Every
// operation may be called from any thread except the destructor, which must not run on the
// timer thread (from inside OnTimer). Once stopped, the thread cannot run again.
class CTimerThread final : public IRunnable {
public:
    // One armed timer. Its period runs from its start tick; it is due once more than its
    // interval has passed since then, reckoned modulo 2^32 so that the tick count's wrap does
    // not matter (any interval below INFINITE).
    class CTimerInfo : public CRefObject {
    public:
        CTimerInfo(ITimerListener* listener, int id, DWORD interval, bool one_shot, DWORD now);

        bool IsDue(DWORD now) const { return now - start_tick_ > interval_; }
        // The time until the timer is due; for a timer that is not due.
        DWORD TimeLeft(DWORD now) const { return interval_ - (now - start_tick_); }
        bool Matches(const ITimerListener* listener, int id) const {
            return listener_ == listener && id_ == id;
        }
        // Begins the next period of a periodic timer at its due tick; a timer more than one
        // period behind begins it now instead, so that it fires once and does not catch up.
        void BeginNextPeriod(DWORD now);
        void Fire() const { listener_->OnTimer(id_); }
        bool OneShot() const { return one_shot_; }

    private:
        const int id_;
        ITimerListener* const listener_;  // not counted: the caller keeps it alive while armed
        const DWORD interval_;            // ms
        const bool one_shot_;
        DWORD start_tick_;  // tick at which the current period began
    };

    CTimerThread();
    // Stops the thread and waits for it to end before the list, the lock and the events go.
    ~CTimerThread();

    // Starts the thread. Timers armed before are served from its first pass.
    bool Start();
    // Signals the thread to end, waits up to 1000 ms for it, then clears the timers (which waits
    // for the callbacks of a pass still running). No listener is called afterwards.
    void Stop();
    // Drops every timer without calling a listener.
    void ClearTimers();
    void SetTimer(ITimerListener* listener, int id, DWORD interval, bool one_shot);
    // Drops the first armed timer of (listener, id), if any. A timer that fell due in the pass
    // now running is still called back in that pass.
    void KillTimer(ITimerListener* listener, int id);

    DWORD Run() override;

private:
    struct CRelease {
        void operator()(CTimerInfo* timer) const { timer->Release(); }
    };
    using CTimerRef = std::unique_ptr<CTimerInfo, CRelease>;  // holds one reference

    // Fires the due timers; answers the time until the next one is due (INFINITE: none armed).
    DWORD ProcessTimers();
    // Drops the first armed timer that `matches`; called with the list locked.
    template <class Predicate>
    void RemoveFirst(Predicate matches);

    COSThread thread_;
    std::vector<CTimerRef> timers_;  // in arming order; guarded by timers_lock_
    // The tick by which the thread looks at the timers again, when it has planned one (else it
    // waits for a change); guarded by timers_lock_. A timer armed to be due no earlier needs no
    // wake-up.
    bool look_planned_ = false;
    DWORD look_tick_ = 0;
    runtime::CCriticalSection timers_lock_;
    runtime::CManualResetEvent change_event_{false};  // set when a timer is armed earlier
    runtime::CManualResetEvent stop_event_{false};    // set by Stop, never cleared
};
