// COSThread: start, exit code, waiting with and without a limit, both runnable kinds, a thread
// that outlives its COSThread, and bodies that throw.
#include "runtime/os_thread.h"

#include <gtest/gtest.h>

#include <new>
#include <typeinfo>

#include "runtime/kernel_objects.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace {

constexpr DWORD kLongMs = 10000;  // a safety limit for events that must come

// A body that keeps a handle to the thread running it, so the test can read the exit code.
class CKeepsItsThread {
public:
    // Closes only this object's duplicate; the handle held by the COSThread is separate and has
    // its own lifetime.
    ~CKeepsItsThread() {
        if (self_ != nullptr) {
            CloseHandle(self_);
        }
    }

    void KeepThread() {
        // GetCurrentThread answers a pudo-handle that means whichever thread uses it, so it is
        // duplicated into a real one. This must run on the body's own thread.
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self_, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
    }

    // Written by the body's thread. Tests read it only after running_ was seen set or the thread
    // was waited for.
    HANDLE self_ = nullptr;
};

// Runs until released.
class CGatedRunnable : public IRunnable, public CKeepsItsThread {
public:
    explicit CGatedRunnable(DWORD exit_code) : exit_code_(exit_code) {}

    DWORD Run() override {
        // Comes before running_ is set, so a test that has seen running_ can use self_ at once.
        KeepThread();
        running_.Set();
        release_.Wait(INFINITE);
        return exit_code_;
    }

    runtime::CManualResetEvent running_{false};
    // Manual reset, so it may be set before the thread starts: Run then passes its wait without
    // blocking.
    runtime::CManualResetEvent release_{false};

private:
    const DWORD exit_code_;
};

// One object with two thread bodies, as the adapter link has for receiving and sending.
class CTwoBodies : public IRunnable, public IRunnable2 {
public:
    DWORD Run() override {
        ran_run_.Set();
        return 1;
    }
    DWORD Run2() override {
        ran_run2_.Set();
        return 2;
    }

    runtime::CManualResetEvent ran_run_{false};
    runtime::CManualResetEvent ran_run2_{false};
};

// A body that throws what it is given.
template <class Exception>
class CThrowingRunnable : public IRunnable, public CKeepsItsThread {
public:
    DWORD Run() override {
        // Has to come first, since nothing after the throw runs.
        KeepThread();
        throw Exception();
    }
};

// Meaningful only once the thread has ended; a running thread reports STILL_ACTIVE instead.
DWORD ExitCodeOf(HANDLE thread) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    return code;
}

TEST(OSThread, WaitWithoutThreadAnswersAtOnce) {
    COSThread thread;
    // With no thread held, Wait answers true even with a zero limit, since there is nothing to
    // wait for.
    EXPECT_TRUE(thread.Wait(0));
    EXPECT_EQ(thread.ThreadId(), 0u);
}

TEST(OSThread, LimitedWaitKeepsThreadUntilItEnds) {
    CGatedRunnable runnable(42);
    COSThread thread;
    ASSERT_TRUE(thread.Start(&runnable));
    ASSERT_EQ(runnable.running_.Wait(kLongMs), WAIT_OBJECT_0);
    EXPECT_NE(thread.ThreadId(), 0u);

    // The timeout makes Wait answer false and keep its handle and id, which the next check and the
    // later unlimited wait rely on.
    EXPECT_FALSE(thread.Wait(20));  // the thread is still inside Run
    EXPECT_NE(thread.ThreadId(), 0u);

    runnable.release_.Set();
    EXPECT_TRUE(thread.Wait(INFINITE));
    EXPECT_EQ(thread.ThreadId(), 0u);
    EXPECT_TRUE(thread.Wait(0));  // nothing held any more
    // Wait has closed the COSThread's handle by now; the code 42 is still readable because self_
    // keeps the thread object alive.
    EXPECT_EQ(ExitCodeOf(runnable.self_), 42u);
}

TEST(OSThread, StartsAgainAfterItsThreadEnded) {
    CGatedRunnable first(1);
    CGatedRunnable second(2);
    // Both gates are opened in advance, so each body runs straight through to its exit code.
    first.release_.Set();
    second.release_.Set();
    COSThread thread;
    ASSERT_TRUE(thread.Start(&first));
    // A successful Wait closes and clears the held handle, which makes the object ready for the
    // second Start.
    ASSERT_TRUE(thread.Wait(INFINITE));
    ASSERT_TRUE(thread.Start(&second));
    ASSERT_TRUE(thread.Wait(INFINITE));
    EXPECT_EQ(ExitCodeOf(first.self_), 1u);
    EXPECT_EQ(ExitCodeOf(second.self_), 2u);
}

TEST(OSThread, RunsEitherBodyOfATwoThreadObject) {
    CTwoBodies object;
    COSThread receive;
    COSThread send;
    // The cast picks the overload: the object converts equally well to both interfaces, so a plain
    // pointer would be ambiguous.
    ASSERT_TRUE(receive.Start(static_cast<IRunnable*>(&object)));
    ASSERT_TRUE(send.Start(static_cast<IRunnable2*>(&object)));
    EXPECT_EQ(object.ran_run_.Wait(kLongMs), WAIT_OBJECT_0);
    EXPECT_EQ(object.ran_run2_.Wait(kLongMs), WAIT_OBJECT_0);
    // The events are set inside the bodies, before they return. Both threads must have ended
    // before object is destroyed, and COSThread's destructor does not wait for them.
    EXPECT_TRUE(receive.Wait(INFINITE));
    EXPECT_TRUE(send.Wait(INFINITE));
}

TEST(OSThread, DestroyingTheObjectLeavesTheThreadRunning) {
    CGatedRunnable runnable(7);
    {
        COSThread thread;
        ASSERT_TRUE(thread.Start(&runnable));
        // Makes sure the body is running and self_ is filled before the COSThread goes out of
        // scope.
        ASSERT_EQ(runnable.running_.Wait(kLongMs), WAIT_OBJECT_0);
    }
    // A zero limit only polls: the timeout shows the thread is still alive after its COSThread
    // closed its handle.
    EXPECT_EQ(WaitForSingleObject(runnable.self_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    runnable.release_.Set();
    // Waits through the body's own handle, the only one left to the test, and keeps runnable alive
    // until its thread has ended.
    EXPECT_EQ(WaitForSingleObject(runnable.self_, kLongMs), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(runnable.self_), 7u);
}

TEST(OSThread, BodyThatThrowsEndsItsThreadWithTheExceptionsAnswer) {
    CThrowingRunnable<std::bad_alloc> out_of_memory;
    CThrowingRunnable<std::bad_cast> other;
    // An int is not derived from std::exception, so this covers a throw that carries no known
    // type.
    CThrowingRunnable<int> unknown;
    COSThread first;
    COSThread second;
    COSThread third;
    ASSERT_TRUE(first.Start(&out_of_memory));
    ASSERT_TRUE(second.Start(&other));
    ASSERT_TRUE(third.Start(&unknown));
    // Wait reports only that the thread ended, so it succeeds for a body that threw as well; the
    // failure shows in the exit code.
    ASSERT_TRUE(first.Wait(INFINITE));
    ASSERT_TRUE(second.Wait(INFINITE));
    ASSERT_TRUE(third.Wait(INFINITE));
    // ThreadEntry turns the exception into the exit code: bad_alloc has an answer of its own,
    // while bad_cast and the int share E_UNEXPECTED.
    EXPECT_EQ(ExitCodeOf(out_of_memory.self_), static_cast<DWORD>(E_OUTOFMEMORY));
    EXPECT_EQ(ExitCodeOf(other.self_), static_cast<DWORD>(E_UNEXPECTED));
    EXPECT_EQ(ExitCodeOf(unknown.self_), static_cast<DWORD>(E_UNEXPECTED));
}

}  // namespace
