// Threads: suspended start, waitable handles that outlive the thread, exit codes, duplicated
// handles, thread ids and per-thread last error.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "scoped_handle.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace {

// Runs small thread functions and checks what their handles, ids and exit codes report afterwards.
// A Work object carries values both ways: the test fills in the exit code and an optional event,
// and RunWork records what it saw on its own thread. Work lives on the test's stack, so each test
// waits for its thread before the object goes away. That wait also makes the plain fields ready to
// read, while ran is atomic because one test reads it before the thread has finished.
struct Work {
    std::atomic<bool> ran{false};
    DWORD exit_code = 0;
    DWORD seen_id = 0;
    // Starts at 1 so that reading ERROR_SUCCESS later proves the thread stored it.
    DWORD seen_last_error = 1;
    HANDLE done = nullptr;  // set, when not null, just before the thread returns
};

DWORD RunWork(LPVOID parameter) {
    auto* work = static_cast<Work*>(parameter);
    work->seen_id = GetCurrentThreadId();
    // Read before the thread sets an error of its own. The value set next would show up in the
    // creating thread if the two shared one last error.
    work->seen_last_error = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
    work->ran = true;
    if (work->done != nullptr) {
        // The event comes before the return, so a test woken by it may find the thread still
        // running and has to wait on the thread handle as well.
        SetEvent(work->done);
    }
    return work->exit_code;
}

TEST(Thread, HandleStaysWaitableAfterTheThreadEndedAndGivesItsExitCode) {
    ScopedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Work work;
    work.exit_code = 77;
    work.done = done.get();
    ScopedHandle thread(CreateThread(nullptr, 0, RunWork, &work, 0, nullptr));
    ASSERT_NE(nullptr, thread.get());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done.get(), INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 0));  // stays signalled
    DWORD exit_code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &exit_code));
    EXPECT_EQ(77u, exit_code);
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
    Work work;
    DWORD id = 0;
    ScopedHandle thread(CreateThread(nullptr, 0, RunWork, &work, CREATE_SUSPENDED, &id));
    ASSERT_NE(nullptr, thread.get());
    // A suspended thread is not signalled, so this wait runs its full 20 ms.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread.get(), 20));
    EXPECT_FALSE(work.ran.load());
    DWORD exit_code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &exit_code));
    EXPECT_EQ(STILL_ACTIVE, exit_code);

    // ResumeThread returns the suspend count from before the call: 1 for a thread still held, and
    // 0 further down once nothing is left to resume.
    EXPECT_EQ(1u, ResumeThread(thread.get()));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), INFINITE));
    EXPECT_TRUE(work.ran.load());
    EXPECT_EQ(0u, ResumeThread(thread.get()));
    EXPECT_EQ(id, work.seen_id);
    EXPECT_NE(0u, id);
    EXPECT_NE(GetCurrentThreadId(), id);
}

TEST(Thread, DuplicatedHandleOutlivesTheOriginal) {
    Work work;
    work.exit_code = 5;
    // Started suspended, so the thread cannot end before its handle is exchanged. The handle is
    // not scoped because DuplicateHandle closes it.
    HANDLE original = CreateThread(nullptr, 0, RunWork, &work, CREATE_SUSPENDED, nullptr);
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &duplicate,
                                SYNCHRONIZE, FALSE, DUPLICATE_CLOSE_SOURCE));
    ScopedHandle held(duplicate);
    EXPECT_NE(original, duplicate);
    EXPECT_FALSE(CloseHandle(original));  // closed by DUPLICATE_CLOSE_SOURCE
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(1u, ResumeThread(duplicate));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(duplicate, INFINITE));
    // The thread is over and the original handle closed, yet the duplicate still gives the exit
    // code.
    DWORD exit_code = 0;
    ASSERT_TRUE(GetExitCodeThread(duplicate, &exit_code));
    EXPECT_EQ(5u, exit_code);
}

DWORD DuplicateOwnHandle(LPVOID parameter) {
    // GetCurrentThread returns a pseudo handle that means whichever thread uses it, so the
    // duplicate has to be made on the thread itself to be of use to others.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    static_cast<HANDLE*>(parameter), SYNCHRONIZE, FALSE, 0);
    return 9;
}

TEST(Thread, CurrentThreadPseudoHandleDuplicatesToTheRealThread) {
    HANDLE own = nullptr;
    ScopedHandle thread(CreateThread(nullptr, 0, DuplicateOwnHandle, &own, 0, nullptr));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), INFINITE));
    // own is written by the other thread and may be read only after the wait above.
    ScopedHandle duplicate(own);
    ASSERT_NE(nullptr, duplicate.get());
    DWORD exit_code = 0;
    ASSERT_TRUE(GetExitCodeThread(duplicate.get(), &exit_code));
    EXPECT_EQ(9u, exit_code);

    // A thread that CreateThread did not make is signalled when it ends, too.
    HANDLE foreign = nullptr;
    // The thread is joined within this statement, so a wait of 0 must already succeed.
    std::thread([&] { DuplicateOwnHandle(&foreign); }).join();
    ScopedHandle foreign_handle(foreign);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(foreign_handle.get(), 0));
}

TEST(Thread, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_NOT_FOUND);
    Work work;
    ScopedHandle thread(CreateThread(nullptr, 0, RunWork, &work, 0, nullptr));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), INFINITE));
    EXPECT_EQ(ERROR_SUCCESS, work.seen_last_error);
    // RunWork set ERROR_ACCESS_DENIED on its own thread; the value set here has to survive that.
    EXPECT_EQ(ERROR_NOT_FOUND, GetLastError());
}

TEST(Thread, SuspensionIsNotSupported) {
    Work work;
    ScopedHandle thread(CreateThread(nullptr, 0, RunWork, &work, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(-1), SuspendThread(thread.get()));
    EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
    // The refused suspension leaves the thread alone, and it still runs to its end.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), INFINITE));
    ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The event handle is valid but is not a thread, which counts as an invalid handle here.
    EXPECT_EQ(static_cast<DWORD>(-1), ResumeThread(event.get()));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

}  // namespace
