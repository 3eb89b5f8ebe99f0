// Events and the wait functions: reset modes, the lowest-index rule, wait-all, timeouts, and the
// wake rules (a blocked wait is woken by each of its own objects becoming signalled, and by
// nothing else; no signal is lost between waiters).
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scoped_handle.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace {

HANDLE NewEvent(bool manual_reset, bool signalled = false) {
    return CreateEventW(nullptr, manual_reset ? TRUE : FALSE, signalled ? TRUE : FALSE, nullptr);
}

TEST(Event, ManualResetStaysSignalledAutoResetReleasesOneWait) {
    struct Case {
        bool manual_reset;
        DWORD second_wait;
    };
    for (const Case c : {Case{true, WAIT_OBJECT_0}, Case{false, WAIT_TIMEOUT}}) {
        ScopedHandle event(NewEvent(c.manual_reset));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));
        ASSERT_TRUE(SetEvent(event.get()));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0)) << c.manual_reset;
        EXPECT_EQ(c.second_wait, WaitForSingleObject(event.get(), 0)) << c.manual_reset;
        ASSERT_TRUE(SetEvent(event.get()));
        ASSERT_TRUE(ResetEvent(event.get()));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0)) << c.manual_reset;
    }
    ScopedHandle initially_set(NewEvent(false, true));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(initially_set.get(), 0));
}

TEST(Event, ManualResetReleasesEveryWaiter) {
    ScopedHandle event(NewEvent(true));
    std::vector<std::thread> waiters;
    std::atomic<int> released{0};
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event.get(), INFINITE) == WAIT_OBJECT_0) {
                ++released;
            }
        });
    }
    SetEvent(event.get());
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(4, released.load());
}

TEST(Event, AutoResetReleasesOneWaiterPerSignal) {
    ScopedHandle event(NewEvent(false));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            WaitForSingleObject(event.get(), INFINITE);
            ++released;
        });
    }
    SetEvent(event.get());
    while (released.load() == 0) {
        std::this_thread::yield();
    }
    // The released waiter consumed the signal: nothing is left for this wait nor for the other one.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));
    EXPECT_EQ(1, released.load());
    SetEvent(event.get());
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(2, released.load());
}

class WaitMultiple : public ::testing::Test {
protected:
    WaitMultiple() {
        for (auto& event : events_) {
            event = NewEvent(false);
        }
    }
    ~WaitMultiple() override {
        for (HANDLE event : events_) {
            CloseHandle(event);
        }
    }
    DWORD WaitAny(DWORD milliseconds) {
        return WaitForMultipleObjects(3, events_, FALSE, milliseconds);
    }

    HANDLE events_[3] = {};
};

TEST_F(WaitMultiple, LowestSignalledIndexWinsAndOnlyItIsConsumed) {
    SetEvent(events_[2]);
    SetEvent(events_[1]);
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitAny(0));
    EXPECT_EQ(WAIT_OBJECT_0 + 2, WaitAny(0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitAny(0));
    for (HANDLE event : events_) {
        SetEvent(event);
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitAny(0));
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitAny(0));
    EXPECT_EQ(WAIT_OBJECT_0 + 2, WaitAny(0));
}

TEST_F(WaitMultiple, TimesOutAfterTheLimit) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitAny(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(WaitMultiple, WakesOnASignalFromAnotherThread) {
    std::thread signaller([this] { SetEvent(events_[1]); });
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitAny(INFINITE));
    signaller.join();
}

TEST_F(WaitMultiple, WaitAllNeedsEverySignalAndConsumesAllAtOnce) {
    SetEvent(events_[0]);
    SetEvent(events_[1]);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(3, events_, TRUE, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events_[0], 0));  // kept its signal
    SetEvent(events_[0]);
    SetEvent(events_[2]);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(3, events_, TRUE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitAny(0));

    const HANDLE twice[2] = {events_[0], events_[0]};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, twice, TRUE, 0));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST_F(WaitMultiple, RefusesBadCountsAndHandles) {
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, events_[0]);
    for (DWORD count : {DWORD{0}, MAXIMUM_WAIT_OBJECTS + 1}) {
        SetLastError(0);
        EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(count, many.data(), FALSE, 0));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    }
    HANDLE closed = NewEvent(true, true);
    CloseHandle(closed);
    const HANDLE with_closed[2] = {events_[0], closed};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, with_closed, FALSE, 0));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(GetCurrentProcess(), 0));
}

// A wait that a signal ends: its answer, or WAIT_TIMEOUT when it ran to its limit. A lost
// wake-up shows as a wait that sleeps to its limit, even when its last look then finds the signal.
DWORD WokenWait(DWORD count, const HANDLE* handles, BOOL wait_all = FALSE) {
    constexpr DWORD kLimit = 5000;
    const auto start = std::chrono::steady_clock::now();
    const DWORD answer = WaitForMultipleObjects(count, handles, wait_all, kLimit);
    return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kLimit)
               ? WAIT_TIMEOUT
               : answer;
}

DWORD WokenWait(HANDLE handle) {
    return WokenWait(1, &handle);
}

TEST(WakeRules, PingPongOverTwoEventsLosesNoSignal) {
    ScopedHandle ping(NewEvent(false));
    ScopedHandle pong(NewEvent(false));
    constexpr int kRounds = 5000;
    std::atomic<int> lost{0};
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (WokenWait(ping.get()) != WAIT_OBJECT_0) {
                ++lost;
            }
            SetEvent(pong.get());
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(ping.get());
        if (WokenWait(pong.get()) != WAIT_OBJECT_0) {
            ++lost;
        }
    }
    partner.join();
    EXPECT_EQ(0, lost.load());
}

TEST(WakeRules, EachObjectOfAWaitWakesIt) {
    // The waiter blocks on three events; each round signals one of them from another thread,
    // after resets and repeated sets of the others that must not disturb the wait.
    for (DWORD target = 0; target < 3; ++target) {
        HANDLE events[3] = {NewEvent(false), NewEvent(true), NewEvent(false)};
        std::thread signaller([&] {
            for (DWORD i = 0; i < 3; ++i) {
                if (i != target) {
                    ResetEvent(events[i]);
                }
            }
            SetEvent(events[target]);
            SetEvent(events[target]);  // already signalled: changes nothing
        });
        EXPECT_EQ(WAIT_OBJECT_0 + target, WokenWait(3, events));
        signaller.join();
        for (HANDLE event : events) {
            CloseHandle(event);
        }
    }
}

TEST(WakeRules, WaitAllWakesWhenTheLastObjectIsSignalled) {
    for (int round = 0; round < 100; ++round) {
        HANDLE events[2] = {NewEvent(false), NewEvent(true)};
        std::thread signaller([&] {
            SetEvent(events[0]);
            SetEvent(events[1]);
        });
        EXPECT_EQ(WAIT_OBJECT_0, WokenWait(2, events, TRUE));
        signaller.join();
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(events[0], 0));   // consumed with the other
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events[1], 0));  // manual reset
        for (HANDLE event : events) {
            CloseHandle(event);
        }
    }
}

TEST(WakeRules, ASignalTakenByNoOneStillReachesTheOtherWaiter) {
    // Both threads wait on the auto-reset event `shared`; the first also on `own`, at a lower
    // index, so when both are signalled it takes `own` and leaves `shared` to the second. Waking
    // only one waiter per signal would sometimes wake the first alone and strand the second.
    for (int round = 0; round < 200; ++round) {
        ScopedHandle own(NewEvent(false));
        ScopedHandle shared(NewEvent(false));
        std::atomic<DWORD> first{WAIT_FAILED};
        std::atomic<DWORD> second{WAIT_FAILED};
        std::thread both([&] {
            const HANDLE handles[2] = {own.get(), shared.get()};
            first = WokenWait(2, handles);
        });
        std::thread one([&] { second = WokenWait(shared.get()); });
        SetEvent(own.get());
        SetEvent(shared.get());
        both.join();
        // The first may have taken `shared` before `own` was set; then `own` is left over.
        if (first == WAIT_OBJECT_0 + 1) {
            SetEvent(shared.get());
        }
        one.join();
        EXPECT_NE(WAIT_TIMEOUT, first.load());
        EXPECT_EQ(WAIT_OBJECT_0, second.load()) << round;
    }
}

TEST(WakeRules, ManualResetWakesEveryBlockedWaiter) {
    for (int round = 0; round < 50; ++round) {
        ScopedHandle event(NewEvent(true));
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i) {
            waiters.emplace_back([&] {
                if (WokenWait(event.get()) == WAIT_OBJECT_0) {
                    ++woken;
                }
            });
        }
        std::this_thread::yield();
        SetEvent(event.get());
        for (auto& waiter : waiters) {
            waiter.join();
        }
        EXPECT_EQ(3, woken.load()) << round;
    }
}

TEST(WakeRules, AWaitThatTimedOutTakesNothingLater) {
    ScopedHandle event(NewEvent(false));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 1));
    ASSERT_TRUE(SetEvent(event.get()));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0));
}

}  // namespace
