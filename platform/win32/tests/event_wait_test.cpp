// Events and the wait functions: reset modes, the lowest-index rule, wait-all, timeouts.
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

}  // namespace
