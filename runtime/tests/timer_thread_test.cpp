// CTimerThread: one-shot and periodic timers, their order and cadence, the tick count's wrap,
// duplicate ids, callbacks that arm and kill, stopping and destruction.
#include "runtime/timer_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/event_queue.h"
#include "runtime/kernel_objects.h"
#include "win32/handles.h"
#include "win32/thread.h"
#include "win32/tick.h"

namespace {

constexpr DWORD kLongMs = 10000;  // a safety limit for firings that must come

struct CFiring {
    int id;
    DWORD tick;
};

// Posts each firing, with the tick of its callback, to a queue the test waits on.
class CRecordingListener : public ITimerListener {
public:
    void OnTimer(int timer_id) override { fired_.Post({timer_id, GetTickCount()}); }

    std::optional<CFiring> Next(DWORD milliseconds = kLongMs) {
        std::pair<int, DWORD> firing;
        if (fired_.Wait(firing, milliseconds) != CEventQueue<std::pair<int, DWORD>>::kTaken) {
            return std::nullopt;
        }
        return CFiring{firing.first, firing.second};
    }

    // The next `count` firings of `id`, skipping the others; fewer when they do not come.
    std::vector<CFiring> NextOf(int id, size_t count) {
        std::vector<CFiring> firings;
        while (firings.size() < count) {
            const std::optional<CFiring> firing = Next();
            if (!firing) {
                break;
            }
            if (firing->id == id) {
                firings.push_back(*firing);
            }
        }
        return firings;
    }

    bool Idle() {
        std::pair<int, DWORD> firing;
        return !fired_.TryPop(firing);
    }

private:
    CEventQueue<std::pair<int, DWORD>> fired_;
};

class TimerThreadTest : public ::testing::Test {
protected:
    void TearDown() override { KrlSetTickOffset(saved_offset_); }

    // Moves the tick count so that it wraps `milliseconds` from now.
    static void WrapIn(DWORD milliseconds) {
        KrlSetTickOffset(KrlGetTickOffset() + (0xFFFFFFFFu - GetTickCount()) - milliseconds);
    }
    static void JumpTicks(DWORD milliseconds) {
        KrlSetTickOffset(KrlGetTickOffset() + milliseconds);
    }

    const DWORD saved_offset_ = KrlGetTickOffset();
    CRecordingListener listener_;
    CTimerThread timers_;  // after the listener, so it goes first
};

TEST_F(TimerThreadTest, OneShotFiresOnceAfterItsInterval) {
    ASSERT_TRUE(timers_.Start());
    const DWORD armed = GetTickCount();
    timers_.SetTimer(&listener_, 1, 50, true);
    timers_.SetTimer(&listener_, 2, 20, false);  // a clock to see that nothing more comes

    const std::vector<CFiring> one_shot = listener_.NextOf(1, 1);
    ASSERT_EQ(one_shot.size(), 1u);
    EXPECT_GE(one_shot[0].tick - armed, 50u);
    for (int tick = 0; tick < 3; ++tick) {
        const std::optional<CFiring> firing = listener_.Next();
        ASSERT_TRUE(firing);
        EXPECT_EQ(firing->id, 2);
    }
}

TEST_F(TimerThreadTest, PeriodicFiresEveryIntervalFromItsStart) {
    ASSERT_TRUE(timers_.Start());
    const DWORD armed = GetTickCount();
    timers_.SetTimer(&listener_, 1, 30, false);
    const std::vector<CFiring> firings = listener_.NextOf(1, 4);
    ASSERT_EQ(firings.size(), 4u);
    for (DWORD k = 0; k < 4; ++k) {
        EXPECT_GE(firings[k].tick - armed, 30 * (k + 1)) << "firing " << k;
    }
}

// Each period begins at the tick the last one was due, not at its callback: over a span driven by
// tick jumps the periodic timer fires once per whole interval. A cadence that drifts from the
// callbacks falls a firing behind.
TEST_F(TimerThreadTest, PeriodicKeepsItsCadenceOverADrivenSpan) {
    ASSERT_TRUE(timers_.Start());
    constexpr DWORD kInterval = 10000;  // the test's own real time never makes it due
    timers_.SetTimer(&listener_, 1, kInterval, false);
    // Jumps the ticks, then wakes the thread with a one-shot probe that fires after every firing
    // the jump made due; answers those firings.
    auto firings_after_jump = [&](DWORD milliseconds) {
        JumpTicks(milliseconds);
        timers_.SetTimer(&listener_, 2, 0, true);
        int firings = 0;
        for (std::optional<CFiring> firing = listener_.Next(); firing; firing = listener_.Next()) {
            if (firing->id == 2)
                return firings;
            ++firings;
        }
        return -1;
    };
    EXPECT_EQ(firings_after_jump(15000), 1);  // 1.5 intervals from the start
    EXPECT_EQ(firings_after_jump(6000), 1);   // 2.1
    EXPECT_EQ(firings_after_jump(9500), 1);   // 3.05
    EXPECT_EQ(firings_after_jump(4000), 0);   // 3.45
}

TEST_F(TimerThreadTest, LatePeriodicFiresOnceAndDoesNotCatchUp) {
    ASSERT_TRUE(timers_.Start());
    timers_.SetTimer(&listener_, 1, 100, false);
    ASSERT_TRUE(listener_.Next());
    JumpTicks(1000);  // ten periods pass at once

    // The late firing, then the next periods from its pass, not nine more at once to catch up
    // (a regular firing may still come first when the jump came late).
    const std::vector<CFiring> firings = listener_.NextOf(1, 3);
    ASSERT_EQ(firings.size(), 3u);
    EXPECT_GE(firings[2].tick - firings[0].tick, 100u);
}

// Due before the wrap, looked at only after it: still due, not 49 days away.
TEST_F(TimerThreadTest, TimerDueBeforeTheWrapFiresWhenSeenAfterIt) {
    ASSERT_TRUE(timers_.Start());
    WrapIn(200);
    timers_.SetTimer(&listener_, 1, 100, true);
    JumpTicks(400);
    const std::optional<CFiring> firing = listener_.Next();
    ASSERT_TRUE(firing);
    EXPECT_EQ(firing->id, 1);
}

// Armed before the wrap, due after it: fires after its interval, neither at once nor a wrap late.
TEST_F(TimerThreadTest, TimerDueAfterTheWrapFiresAfterItsInterval) {
    ASSERT_TRUE(timers_.Start());
    WrapIn(50);
    const DWORD armed = GetTickCount();
    timers_.SetTimer(&listener_, 1, 200, true);
    const std::optional<CFiring> firing = listener_.Next();
    ASSERT_TRUE(firing);
    EXPECT_LT(firing->tick, armed);  // the count has wrapped meanwhile
    EXPECT_GE(firing->tick - armed, 200u);
}

// The one-shot of a duplicate id takes itself out, leaving the periodic timer armed first.
TEST_F(TimerThreadTest, FiredOneShotRemovesItselfNotTheFirstOfItsId) {
    ASSERT_TRUE(timers_.Start());
    timers_.SetTimer(&listener_, 1, 60, false);
    timers_.SetTimer(&listener_, 1, 10, true);
    EXPECT_EQ(listener_.NextOf(1, 4).size(), 4u);  // the one-shot once, then the periodic on
}

TEST_F(TimerThreadTest, KillTimerRemovesTheFirstArmedOfItsId) {
    ASSERT_TRUE(timers_.Start());
    timers_.KillTimer(&listener_, 1);  // nothing armed: harmless
    timers_.SetTimer(&listener_, 1, 60000, true);
    timers_.SetTimer(&listener_, 1, 20, false);
    timers_.KillTimer(&listener_, 1);
    EXPECT_EQ(listener_.NextOf(1, 2).size(), 2u);
}

// Kills its own periodic timer and arms another from inside the callback.
class CRearmingListener : public CRecordingListener {
public:
    explicit CRearmingListener(CTimerThread& timers) : timers_(timers) {}

    void OnTimer(int timer_id) override {
        if (timer_id == 1) {
            timers_.KillTimer(this, 1);
            timers_.SetTimer(this, 2, 10, true);
        }
        CRecordingListener::OnTimer(timer_id);
    }

private:
    CTimerThread& timers_;
};

TEST_F(TimerThreadTest, CallbackMayArmAndKillTimers) {
    CRearmingListener listener(timers_);
    ASSERT_TRUE(timers_.Start());
    timers_.SetTimer(&listener, 1, 10, false);
    const std::optional<CFiring> first = listener.Next();
    const std::optional<CFiring> second = listener.Next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(second->id, 2);
    timers_.Stop();
}

TEST_F(TimerThreadTest, ATimerDueBeforeTheThreadsNextLookWakesIt) {
    // The thread plans its next look for the long timer; the short one armed after it must wake
    // it, and one due later needs no wake-up but still fires in its turn.
    ASSERT_TRUE(timers_.Start());
    timers_.SetTimer(&listener_, 1, 300, true);
    timers_.SetTimer(&listener_, 2, kLongMs, true);
    const std::optional<CFiring> first = listener_.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1);
    timers_.SetTimer(&listener_, 3, 20, true);
    timers_.SetTimer(&listener_, 4, 40, true);
    for (int id : {3, 4}) {
        const std::optional<CFiring> firing = listener_.Next(kLongMs / 2);
        ASSERT_TRUE(firing);
        EXPECT_EQ(firing->id, id);
    }
}

// A one-shot timer whose callback arms one more one-shot timer, once.
class CArmOnceListener : public CRecordingListener {
public:
    explicit CArmOnceListener(CTimerThread& timers) : timers_(timers) {}
    void OnTimer(int timer_id) override {
        CRecordingListener::OnTimer(timer_id);
        if (timer_id == 1)
            timers_.SetTimer(this, 2, 10, true);
    }

private:
    CTimerThread& timers_;
};

TEST_F(TimerThreadTest, ATimerArmedByTheOnlyCallbackFires) {
    CArmOnceListener listener(timers_);
    ASSERT_TRUE(timers_.Start());
    timers_.SetTimer(&listener, 1, 10, true);
    for (int id : {1, 2}) {
        const std::optional<CFiring> firing = listener.Next();
        ASSERT_TRUE(firing);
        EXPECT_EQ(firing->id, id);
    }
    timers_.Stop();
}

TEST_F(TimerThreadTest, TimersArmedBeforeStartFireOnceStarted) {
    timers_.SetTimer(&listener_, 1, 10, true);
    ASSERT_TRUE(timers_.Start());
    const std::optional<CFiring> firing = listener_.Next();
    ASSERT_TRUE(firing);
    EXPECT_EQ(firing->id, 1);
}

TEST_F(TimerThreadTest, NoListenerIsCalledAfterStop) {
    ASSERT_TRUE(timers_.Start());
    timers_.SetTimer(&listener_, 1, 10, false);
    ASSERT_TRUE(listener_.Next());
    timers_.Stop();
    while (!listener_.Idle()) {
    }

    CRecordingListener clock_listener;
    CTimerThread clock;
    ASSERT_TRUE(clock.Start());
    clock.SetTimer(&clock_listener, 1, 10, false);
    EXPECT_EQ(clock_listener.NextOf(1, 5).size(), 5u);
    EXPECT_TRUE(listener_.Idle());
}

// Holds the timer thread inside its callback until released; hands out the thread's handle.
class CBlockingListener : public ITimerListener {
public:
    ~CBlockingListener() { CloseHandle(thread_); }

    void OnTimer(int /*timer_id*/) override {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread_, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        entered_.Set();
        release_.Wait(INFINITE);
    }

    runtime::CManualResetEvent entered_{false};
    runtime::CManualResetEvent release_{false};
    HANDLE thread_ = nullptr;  // written before entered_ is set
};

// A callback outlasts Stop's 1000 ms wait, so the destructor meets a thread that is still running:
// the thread must have ended before its events and lock go.
TEST(TimerThreadDestruction, WaitsForAThreadThatMissedTheStopWait) {
    CBlockingListener listener;
    auto timers = std::make_unique<CTimerThread>();
    ASSERT_TRUE(timers->Start());
    timers->SetTimer(&listener, 1, 1, true);
    ASSERT_EQ(listener.entered_.Wait(kLongMs), WAIT_OBJECT_0);

    bool ended_first = false;
    std::thread destroyer([&] {
        timers.reset();
        ended_first = WaitForSingleObject(listener.thread_, 0) == WAIT_OBJECT_0;
    });
    Sleep(1200);  // past Stop's wait: what is tested is the destructor after that limit
    listener.release_.Set();
    destroyer.join();
    EXPECT_TRUE(ended_first);
}

}  // namespace
