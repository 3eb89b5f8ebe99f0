// The window directory between processes: another process finds a never-shown window by its
// title and wakes it; messages carrying pointers and messages from another user are refused.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "headless_fixture.h"
#include "window/window_directory.h"

// The peer is spawned with this environment, so the XDG_RUNTIME_DIR set by the suite's setup
// reaches it.
extern char** environ;

namespace {

// Must equal the constant of the same name in window_peer.cpp, which defines it separately;
// otherwise the wake message would match no entry of the message map below.
constexpr UINT kLaunch = WM_APP + 0x6E;

// Notes the id of each mapped message in order of arrival. The tests compare the whole vector, so
// a duplicate or an unexpected message fails them as well as a missing one.
class Listening : public CWnd {
public:
    std::vector<UINT> received;

private:
    LRESULT OnLaunch(WPARAM, LPARAM) {
        received.push_back(kLaunch);
        return 0;
    }
    LRESULT OnStatus(WPARAM, LPARAM) {
        received.push_back(status_event);
        return 0;
    }
    LRESULT OnSuccess(WPARAM, LPARAM) {
        received.push_back(success);
        return 0;
    }
    // The peer posts this message without a pointer and expects a refusal; the handler is here so
    // that a delivered one would show up in `received`.
    LRESULT OnAnything(WPARAM, LPARAM) {
        received.push_back(WM_APP + 0x3C);
        return 0;
    }

public:
    static UINT status_event;
    static UINT success;
    DECLARE_MESSAGE_MAP()
};
// Registering the same text gives the same id in both processes, which is how these values agree
// with those the peer registers for itself.
UINT Listening::status_event = RegisterWindowMessageW(u"AdapterStatusEvent");
UINT Listening::success = RegisterWindowMessageW(u"KRSuccessMessage");
BEGIN_MESSAGE_MAP(Listening, CWnd)
ON_MESSAGE(kLaunch, &Listening::OnLaunch)
ON_MESSAGE(WM_APP + 0x3C, &Listening::OnAnything)
ON_REGISTERED_MESSAGE(status_event, &Listening::OnStatus)
ON_REGISTERED_MESSAGE(success, &Listening::OnSuccess)
END_MESSAGE_MAP()

// Each test process has a runtime directory of its own; the peer inherits it.
class WindowDirectory : public Headless {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        static char dir[] = "/tmp/krl-window-directory-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        setenv("XDG_RUNTIME_DIR", dir, 1);
        runtime_dir_ = dir;
    }

    // Without WS_VISIBLE the window stays hidden; the second assertion pins that, since the tests
    // are about windows that were never shown.
    void Open(Listening& window, const char16_t* title) {
        ASSERT_TRUE(window.CreateEx(0, nullptr, title, WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        ASSERT_FALSE(window.IsWindowVisible());
    }

    // Starts the peer (stopped by its pid: it ends by itself, and is waited for).
    pid_t Start(std::vector<std::string> arguments) {
        // The program path becomes argv[0]. It is inserted before any pointer is taken, because an
        // insertion can move the strings and leave earlier data() pointers dangling.
        arguments.insert(arguments.begin(), KRL_WINDOW_PEER);
        std::vector<char*> argv;
        // By reference: argv must point into the strings of `arguments`, which live until
        // posix_spawn has returned, and not into loop copies.
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns the error number itself, 0 for success. EXPECT is used because an
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(0, posix_spawn(&pid, KRL_WINDOW_PEER, nullptr, nullptr, argv.data(), environ));
        return pid;
    }

    // Reaps the peer and gives its exit code: 0 when its steps passed, 1 for a failed step, 2 for
    // wrong arguments. A peer ended by a signal gives -1, so it cannot pass for a success.
    static int Wait(pid_t pid) {
        int status = 0;
        EXPECT_EQ(pid, waitpid(pid, &status, 0));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs the loop until `done` holds; the headless back end bounds the wait.
    template <class Done>
    static void RunUntil(Done done) {
        MSG message;
        // `done` is asked before each GetMessageW, so the loop does not block for another message
        // once the condition holds. The handlers run inside DispatchMessageW, which is where
        // `received` grows.
        while (!done() && GetMessageW(&message, nullptr, 0, 0)) {
            DispatchMessageW(&message);
        }
    }

    static inline std::string runtime_dir_;
};

TEST_F(WindowDirectory, AnotherProcessFindsNeverShownWindowsByTitleAndWakesEach) {
    Listening first;
    Listening second;
    Listening other;
    Open(first, u"Test Utility Sheet");
    // The peer looks for its text anywhere in a title: it is found here at offset 1, after the
    // bracket, while "Something else" does not contain it.
    Open(second, u"[Test Utility Sheet] 2");
    Open(other, u"Something else");
    pid_t peer = Start({"wake", "Test Utility Sheet"});
    RunUntil([&] { return !first.received.empty() && !second.received.empty(); });
    EXPECT_EQ(0, Wait(peer));
    EXPECT_EQ(std::vector<UINT>{kLaunch}, first.received);
    EXPECT_EQ(std::vector<UINT>{kLaunch}, second.received);
    MSG message;
    // The peer has ended by now, so a second copy of a wake message would still be in the queue.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(other.received.empty());
}

TEST_F(WindowDirectory, MessagesCarryingPointersFromAnotherProcessAreRefused) {
    Listening window;
    Open(window, u"Test Utility Sheet");
    pid_t peer = Start({"pointer", "Test Utility Sheet"});
    // The peer posts the wake message only after its four other messages were refused, so a
    // refused message that was queued all the same would stand before kLaunch in `received`.
    RunUntil([&] { return !window.received.empty(); });
    EXPECT_EQ(0, Wait(peer));
    EXPECT_EQ(std::vector<UINT>{kLaunch}, window.received) << "only the plain message arrived";
    // Both ids are registered messages, so being registered does not decide whether a message may
    // cross.
    EXPECT_FALSE(KrlMessageCrossesProcesses(Listening::status_event));
    EXPECT_TRUE(KrlMessageCrossesProcesses(Listening::success));
}

TEST_F(WindowDirectory, BroadcastReachesEveryTopLevelWindowShownOrNot) {
    Listening hidden;
    Listening shown;
    Open(hidden, u"hidden");
    Open(shown, u"shown");
    shown.ShowWindow(SW_SHOW);
    pid_t peer = Start({"broadcast"});
    RunUntil([&] { return !hidden.received.empty() && !shown.received.empty(); });
    EXPECT_EQ(0, Wait(peer));
    EXPECT_EQ(std::vector<UINT>{Listening::success}, hidden.received);
    EXPECT_EQ(std::vector<UINT>{Listening::success}, shown.received);
}

// The directory is the user's own (0700); opened up here so that another user reaches the
// socket at all, the listener still refuses the peer by its credentials.
TEST_F(WindowDirectory, AMessageFromAnotherUserIsRefused) {
    // The peer changes its user and group ids, which needs root. Under CI a skip could go
    // unnoticed, so there the missing privilege counts as a failure.
    if (geteuid() != 0) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "needs root under CI";
        }
        GTEST_SKIP() << "needs root to act as another user";
    }
    Listening window;
    Open(window, u"Test Utility Sheet");
    std::string socket = KrlWindowDirectorySocket(getpid());
    // 0711 lets other users pass through a folder without listing it, and each folder on the way
    // to the socket needs it. Connecting also takes write permission on the socket itself, hence
    // the chmod after the loop.
    for (const std::string& dir :
         {runtime_dir_, runtime_dir_ + "/krl", runtime_dir_ + "/krl/windows"}) {
        ASSERT_EQ(0, chmod(dir.c_str(), 0711));
    }
    ASSERT_EQ(0, chmod(socket.c_str(), 0777));
    char hwnd[32];
    // Hexadecimal without a prefix, as the peer reads it back with base 16; a 64-bit handle takes
    // at most 16 digits. The peer gets the socket and the handle directly and does no search by
    // title.
    std::snprintf(hwnd, sizeof hwnd, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window.m_hWnd)));
    pid_t peer = Start({"as-user", "65534", socket, hwnd});
    // No loop runs first, because no message is expected; the queue is looked at once the peer has
    // ended.
    EXPECT_EQ(0, Wait(peer));
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "nothing was posted";
    EXPECT_TRUE(window.received.empty());
}

}  // namespace
