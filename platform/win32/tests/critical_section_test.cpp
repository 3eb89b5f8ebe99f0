// Recursive critical sections and interlocked operations.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32/sync.h"

namespace {

// Checks mutual exclusion in two ways: through a critical section that its owner may enter
// repeatedly, and through interlocked operations that need no lock. The fixture creates the
// section before a test body and deletes it afterwards, so each test must have left it fully by
// then. Ownership is probed from a second thread, since the owner's own attempt would succeed.
class CriticalSection : public ::testing::Test {
protected:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() override { DeleteCriticalSection(&section_); }

    // The probe leaves whatever it enters, so it does not change the section's state. Joining
    // before the return makes the plain bool readable here.
    bool OtherThreadCanEnter() {
        bool entered = false;
        std::thread([&] {
            entered = TryEnterCriticalSection(&section_) != FALSE;
            if (entered) {
                LeaveCriticalSection(&section_);
            }
        }).join();
        return entered;
    }

    CRITICAL_SECTION section_;
};

TEST_F(CriticalSection, OwnerEntersAgainAndOthersWaitUntilTheLastLeave) {
    EnterCriticalSection(&section_);
    // The successful try counts as a second entry, so two leaves are needed before the probe can
    // get in.
    EXPECT_TRUE(TryEnterCriticalSection(&section_));
    EXPECT_FALSE(OtherThreadCanEnter());
    LeaveCriticalSection(&section_);
    EXPECT_FALSE(OtherThreadCanEnter());
    LeaveCriticalSection(&section_);
    EXPECT_TRUE(OtherThreadCanEnter());
}

TEST_F(CriticalSection, SerialisesWriters) {
    long total = 0;
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&] {
            for (int n = 0; n < 10000; ++n) {
                EnterCriticalSection(&section_);
                // A plain long loses updates if two threads ever get in together; 4 writers times
                // 10000 gives exactly 40000 only under exclusion.
                ++total;
                LeaveCriticalSection(&section_);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(40000, total);
}

TEST(Interlocked, ResultsAreNewOrOldValuesAsOnWindows) {
    volatile LONG value = 5;
    EXPECT_EQ(6, InterlockedIncrement(&value));
    EXPECT_EQ(5, InterlockedDecrement(&value));
    // Exchange-style calls return the old value: this one returns 5 and leaves 15, which the next
    // call returns while storing 3.
    EXPECT_EQ(5, InterlockedExchangeAdd(&value, 10));
    EXPECT_EQ(15, InterlockedExchange(&value, 3));
    EXPECT_EQ(3, InterlockedCompareExchange(&value, 9, 4));  // no match: unchanged
    EXPECT_EQ(3, value);
    EXPECT_EQ(3, InterlockedCompareExchange(&value, 9, 3));
    EXPECT_EQ(9, value);
    value = 0x7FFFFFFF;
    EXPECT_EQ(static_cast<LONG>(0x80000000u), InterlockedIncrement(&value));  // wraps, no UB
}

TEST(Interlocked, CountsFromManyThreads) {
    volatile LONG count = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 10000; ++n) {
                InterlockedIncrement(&count);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(40000, count);
}

}  // namespace
