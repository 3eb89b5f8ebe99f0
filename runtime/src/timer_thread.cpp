// CTimerThread: the thread sleeps until the earliest due tick, a newly armed timer or the stop.
#include "runtime/timer_thread.h"

#include <algorithm>

#include "win32/com_apartment.h"
#include "win32/sync.h"
#include "win32/tick.h"

namespace {
constexpr DWORD kStopWaitMs = 1000;
}  // namespace

CTimerThread::CTimerInfo::CTimerInfo(ITimerListener* listener, int id, DWORD interval,
                                     bool one_shot, DWORD now)
    : id_(id), listener_(listener), interval_(interval), one_shot_(one_shot), start_tick_(now) {}

void CTimerThread::CTimerInfo::BeginNextPeriod(DWORD now) {
    start_tick_ += interval_;
    if (IsDue(now)) {
        start_tick_ = now;
    }
}

CTimerThread::CTimerThread() = default;

CTimerThread::~CTimerThread() {
    Stop();
    // A thread that outlived Stop's wait has left its last callback once ClearTimers returned,
    // but still reads the events on its way out.
    thread_.Wait(INFINITE);
}

bool CTimerThread::Start() {
    return thread_.Start(this);
}

void CTimerThread::Stop() {
    stop_event_.Set();
    thread_.Wait(kStopWaitMs);
    ClearTimers();
}

void CTimerThread::ClearTimers() {
    runtime::CSectionLock lock(timers_lock_);
    timers_.clear();
}

void CTimerThread::SetTimer(ITimerListener* listener, int id, DWORD interval, bool one_shot) {
    runtime::CSectionLock lock(timers_lock_);
    // The start tick is read under the lock, so no armed timer starts after a pass's own tick.
    const DWORD now = GetTickCount();
    CTimerInfo* timer = new CTimerInfo(listener, id, interval, one_shot, now);
    timer->AddRef();
    CTimerRef held(timer);
    timers_.push_back(std::move(held));
    // No wake-up only while the thread's planned look is still ahead (the tick count may be moved
    // past it) and comes no later than this timer.
    const bool look_ahead = look_planned_ && static_cast<int32_t>(look_tick_ - now) > 0;
    if (!look_ahead || static_cast<int32_t>(now + interval - look_tick_) < 0) {
        change_event_.Set();
    }
}

void CTimerThread::KillTimer(ITimerListener* listener, int id) {
    runtime::CSectionLock lock(timers_lock_);
    RemoveFirst([&](const CTimerInfo& timer) { return timer.Matches(listener, id); });
}

template <class Predicate>
void CTimerThread::RemoveFirst(Predicate matches) {
    const auto found = std::find_if(timers_.begin(), timers_.end(),
                                    [&](const CTimerRef& timer) { return matches(*timer); });
    if (found != timers_.end()) {
        timers_.erase(found);
    }
}

DWORD CTimerThread::Run() {
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HANDLE events[] = {stop_event_.Handle(), change_event_.Handle()};  // stop wins
    DWORD wait = INFINITE;
    for (;;) {
        const DWORD result = WaitForMultipleObjects(2, events, FALSE, wait);
        if (result == WAIT_OBJECT_0) {
            break;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            change_event_.Reset();
            wait = ProcessTimers();
        } else if (result == WAIT_TIMEOUT) {
            wait = ProcessTimers();
        }
    }
    if (SUCCEEDED(apartment)) {
        CoUninitialize();
    }
    return 0;
}

DWORD CTimerThread::ProcessTimers() {
    runtime::CSectionLock lock(timers_lock_);
    look_planned_ = false;  // a callback that arms a timer wakes the thread for it
    const DWORD now = GetTickCount();
    DWORD next = INFINITE;
    std::vector<CTimerRef> due;
    for (const CTimerRef& timer : timers_) {
        if (timer->IsDue(now)) {
            timer->AddRef();  // kept through its callback, even if the callback kills it
            due.emplace_back(timer.get());
        } else {
            next = std::min(next, timer->TimeLeft(now));
        }
    }
    for (const CTimerRef& timer : due) {
        if (timer->OneShot()) {
            // This record, not the first one armed with its id.
            RemoveFirst([&](const CTimerInfo& armed) { return &armed == timer.get(); });
        } else {
            timer->BeginNextPeriod(now);
            next = std::min(next, timer->TimeLeft(now));
        }
        timer->Fire();
    }
    look_planned_ = next != INFINITE;
    look_tick_ = now + next;
    return next;
}
