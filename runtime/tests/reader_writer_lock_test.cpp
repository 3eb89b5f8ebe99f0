// CPReaderWriterLock and its guards: shared readers, readers first, nesting writers, timeouts.
#include "runtime/reader_writer_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/kernel_objects.h"
#include "win32/tick.h"

namespace {

// Exercises the reader-writer lock with real threads and its guards with a mock. Each lock test
// makes its own lock and uses helper threads that hold a read lock until told to leave, or try one
// acquisition and bring back the answer. Manual-reset events tell the test how far a thread has
// got. The guard tests put a mock in the lock's place, so that the calls and the cookie passed
// back can be checked.
constexpr DWORD kLongMs = 10000;  // a safety limit for events that must come

// Holds the read lock on a thread of its own from construction until Leave.
class CReader {
public:
    CReader(CPReaderWriterLock& lock, std::atomic<int>& inside)
        : thread_([this, &lock, &inside] {
              int cookie = 0;
              lock.AcquireRead(INFINITE, &cookie);
              ++inside;
              // Set after the increment, so a creator that has seen the event also sees this
              // reader counted.
              entered_.Set();
              leave_.Wait(INFINITE);
              --inside;  // before the release: a writer must never see a reader still counted
              lock.ReleaseRead(cookie);
          }) {
        entered_.Wait(kLongMs);
    }
    ~CReader() { Leave(); }

    // May be called twice: setting a set event changes nothing, and the joinable test skips the
    // second join when the destructor follows an explicit Leave.
    void Leave() {
        leave_.Set();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    runtime::CManualResetEvent entered_{false};
    runtime::CManualResetEvent leave_{false};
    // Declared last: members are built in this order, and the thread uses both events as soon as
    // it starts.
    std::thread thread_;
};

// Asks for a lock kind on another thread, as a thread other than the caller's.
bool ReadOnOtherThread(CPReaderWriterLock& lock, DWORD timeout) {
    // A plain bool is enough, since join orders the thread's write before the return below.
    bool acquired = false;
    std::thread([&] {
        int cookie = 0;
        acquired = lock.AcquireRead(timeout, &cookie);
        if (acquired) {
            lock.ReleaseRead(cookie);
        }
    }).join();
    return acquired;
}

// The write lock nests for its owner, so a second try on the owner's thread would succeed and not
// show that others are kept out.
bool WriteOnOtherThread(CPReaderWriterLock& lock, DWORD timeout) {
    bool acquired = false;
    std::thread([&] {
        acquired = lock.AcquireWrite(timeout);
        if (acquired) {
            lock.ReleaseWrite();
        }
    }).join();
    return acquired;
}

TEST(ReaderWriterLock, WriterWaitsUntilEveryReaderLeft) {
    CPReaderWriterLock lock;
    std::atomic<int> inside{0};
    CReader first(lock, inside);
    CReader second(lock, inside);
    ASSERT_EQ(inside, 2);

    // Starts at -1 to tell "never written" from a real count; a writer let in after only one
    // reader had left would record 1.
    std::atomic<int> inside_when_written{-1};
    runtime::CManualResetEvent written(false);
    std::thread writer([&] {
        lock.AcquireWrite(INFINITE);
        inside_when_written = inside.load();
        written.Set();
        lock.ReleaseWrite();
    });
    first.Leave();
    second.Leave();
    EXPECT_EQ(written.Wait(kLongMs), WAIT_OBJECT_0);
    writer.join();
    EXPECT_EQ(inside_when_written, 0);
}

TEST(ReaderWriterLock, WaitingWriterDoesNotHoldBackNewReaders) {
    CPReaderWriterLock lock;
    std::atomic<int> inside{0};
    CReader reader(lock, inside);
    runtime::CManualResetEvent asking(false);
    std::thread writer([&] {
        asking.Set();
        lock.AcquireWrite(INFINITE);
        lock.ReleaseWrite();
    });
    ASSERT_EQ(asking.Wait(kLongMs), WAIT_OBJECT_0);

    int cookie = 0;
    // A timeout of 0 allows no waiting, so the read must be granted at once beside the first
    // reader.
    EXPECT_TRUE(lock.AcquireRead(0, &cookie));
    lock.ReleaseRead(cookie);
    // Must come before the join: the writer waits without limit for this reader.
    reader.Leave();
    writer.join();
}

TEST(ReaderWriterLock, WriteLockNestsForItsOwnerOnly) {
    CPReaderWriterLock lock;
    ASSERT_TRUE(lock.AcquireWrite(0));
    ASSERT_TRUE(lock.AcquireWrite(0));
    ASSERT_TRUE(lock.AcquireWrite(0));
    EXPECT_FALSE(WriteOnOtherThread(lock, 0));

    // Three acquisitions need three releases; after these two the depth is 1.
    lock.ReleaseWrite();
    lock.ReleaseWrite();
    EXPECT_FALSE(ReadOnOtherThread(lock, 0));  // one level still held
    lock.ReleaseWrite();
    EXPECT_TRUE(ReadOnOtherThread(lock, 0));
    EXPECT_TRUE(WriteOnOtherThread(lock, 0));
}

TEST(ReaderWriterLock, TimeoutsWhileTheOtherKindIsHeld) {
    CPReaderWriterLock lock;
    ASSERT_TRUE(lock.AcquireWrite(INFINITE));
    const DWORD before_read = GetTickCount();
    EXPECT_FALSE(ReadOnOtherThread(lock, 0));
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_LT(GetTickCount() - before_read, 1000u);  // at once, not after some wait
    // Released first, or the reader below could not enter.
    lock.ReleaseWrite();

    std::atomic<int> inside{0};
    CReader reader(lock, inside);
    const auto before_write = std::chrono::steady_clock::now();
    EXPECT_FALSE(lock.AcquireWrite(100));
    EXPECT_GE(std::chrono::steady_clock::now() - before_write, std::chrono::milliseconds(100));
}

class CMockLock : public IReaderWriterLock {
public:
    MOCK_METHOD(bool, AcquireRead, (DWORD timeout, int* cookie), (override));
    MOCK_METHOD(bool, AcquireWrite, (DWORD timeout), (override));
    MOCK_METHOD(void, ReleaseWrite, (), (override));
    MOCK_METHOD(void, ReleaseRead, (int cookie), (override));
};

using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgPointee;

TEST(LockGuards, ReleaseWhatTheyAcquiredWithItsCookie) {
    CMockLock lock;
    // Argument index 1 is the cookie pointer; the guard must hand the same 7 back to ReleaseRead.
    EXPECT_CALL(lock, AcquireRead(INFINITE, _)).WillOnce(DoAll(SetArgPointee<1>(7), Return(true)));
    EXPECT_CALL(lock, ReleaseRead(7));
    EXPECT_CALL(lock, AcquireWrite(INFINITE)).WillOnce(Return(true));
    EXPECT_CALL(lock, ReleaseWrite());
    {
        CReadLockGuard read(&lock, INFINITE);
        EXPECT_TRUE(read.Acquired());
    }
    // Declared after the mock, so it goes first and its release is counted before the mock checks
    // its expectations.
    CWriteLockGuard write(&lock, INFINITE);
    EXPECT_TRUE(write.Acquired());
}

TEST(LockGuards, ReleaseNothingWhenAcquisitionFailed) {
    CMockLock lock;
    EXPECT_CALL(lock, AcquireRead(5, _)).WillOnce(Return(false));
    EXPECT_CALL(lock, AcquireWrite(5)).WillOnce(Return(false));
    EXPECT_CALL(lock, ReleaseRead(_)).Times(0);
    EXPECT_CALL(lock, ReleaseWrite()).Times(0);
    CReadLockGuard read(&lock, 5);
    CWriteLockGuard write(&lock, 5);
    EXPECT_FALSE(read.Acquired());
    EXPECT_FALSE(write.Acquired());
}

}  // namespace
