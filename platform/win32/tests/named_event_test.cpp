// Named events: one name per user, shared by processes, living exactly as long as its handles.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace {

// Each test program gets a runtime directory of its own, so names do not meet other programs'.
class NamedEvent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static char dir[] = "/tmp/krl-named-event-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        setenv("XDG_RUNTIME_DIR", dir, 1);
    }
};

TEST_F(NamedEvent, CreateOpenAndCloseInOneProcess) {
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"VlxVnAppRunning");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());

    HANDLE second = CreateEventW(nullptr, FALSE, TRUE, u"VlxVnAppRunning");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VlxVnAppRunning");
    ASSERT_NE(nullptr, opened);
    EXPECT_EQ(nullptr, OpenEventW(EVENT_ALL_ACCESS, FALSE, u"vlxvnapprunning"))
        << "names are case-sensitive";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());

    // One object behind the three handles: the first creation's flags count (manual reset).
    ASSERT_TRUE(SetEvent(first));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(opened, 0));

    CloseHandle(first);
    CloseHandle(second);
    HANDLE still = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VlxVnAppRunning");
    ASSERT_NE(nullptr, still) << "the name lives while a handle does";
    CloseHandle(still);
    CloseHandle(opened);
    EXPECT_EQ(nullptr, OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VlxVnAppRunning"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());

    HANDLE again = CreateEventW(nullptr, FALSE, FALSE, u"VlxVnAppRunning");
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    CloseHandle(again);
}

TEST_F(NamedEvent, RefusesEmptyAndOverlongNames) {
    EXPECT_EQ(nullptr, CreateEventW(nullptr, FALSE, FALSE, u""));
    EXPECT_EQ(ERROR_INVALID_NAME, GetLastError());
    std::u16string overlong(MAX_PATH, u'x');
    EXPECT_EQ(nullptr, CreateEventW(nullptr, FALSE, FALSE, overlong.c_str()));
    EXPECT_EQ(nullptr, OpenEventW(EVENT_ALL_ACCESS, FALSE, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    // Path syntax in a name is only text.
    HANDLE slashed = CreateEventW(nullptr, FALSE, FALSE, u"../a/b");
    ASSERT_NE(nullptr, slashed);
    CloseHandle(slashed);
}

// A child process holds the name; the name outlives the parent's handles while the child lives
// and goes when the child is killed.
TEST_F(NamedEvent, OutlivesAKilledHolderForNoLongerThanItsHandles) {
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        HANDLE held = CreateEventW(nullptr, FALSE, FALSE, u"KillMe");
        char answer = held != nullptr && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(1, read(ready[0], &answer, 1));
    close(ready[0]);
    ASSERT_EQ('y', answer);

    HANDLE mine = CreateEventW(nullptr, FALSE, FALSE, u"KillMe");
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError()) << "another process holds the name";
    CloseHandle(mine);
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"KillMe");
    ASSERT_NE(nullptr, opened) << "the child's handle keeps the name";
    CloseHandle(opened);

    ASSERT_EQ(0, kill(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(nullptr, OpenEventW(EVENT_ALL_ACCESS, FALSE, u"KillMe"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    HANDLE fresh = CreateEventW(nullptr, FALSE, FALSE, u"KillMe");
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    CloseHandle(fresh);
}

}  // namespace
