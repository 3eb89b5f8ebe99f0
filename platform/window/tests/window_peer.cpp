// The other process of the window directory tests: finds, wakes and posts to the windows of the
// test process, as a second instance or the setup application would. Exit 0 when every step
// answered as expected, 1 otherwise (the reason on the standard error).
//   window_peer wake TEXT       posts WM_APP+0x6E to each window whose title contains TEXT
//   window_peer pointer TEXT    posts messages that carry pointers (must be refused), then wakes
//   window_peer broadcast       posts "KRSuccessMessage" to HWND_BROADCAST
//   window_peer as-user UID SOCKET HWND   as user UID, posts WM_APP+0x6E through SOCKET
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/text.h"
#include "window/user.h"
#include "window/window_directory.h"

namespace {

constexpr UINT kLaunch = WM_APP + 0x6E;

struct Search {
    std::u16string text;
    std::vector<HWND> found;
};

// As the utility's second instance does: every window's title read into 100 units.
BOOL CollectMatching(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    WCHAR title[100];
    GetWindowTextW(window, title, 100);
    if (std::u16string(title).find(search->text) != std::u16string::npos) {
        search->found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> Find(const char* text) {
    Search search{Utf8ToUtf16(text), {}};
    EnumWindows(CollectMatching, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int Fail(const char* what) {
    std::fprintf(stderr, "window_peer: %s (last error %u)\n", what, GetLastError());
    return 1;
}

int Wake(const char* text) {
    std::vector<HWND> windows = Find(text);
    if (windows.empty()) {
        return Fail("no window found");
    }
    for (HWND window : windows) {
        if (!PostMessageW(window, kLaunch, 0, 0)) {
            return Fail("the wake message was not delivered");
        }
    }
    std::printf("%zu\n", windows.size());
    return 0;
}

int Pointer(const char* text) {
    std::vector<HWND> windows = Find(text);
    if (windows.size() != 1) {
        return Fail("expected one window");
    }
    UINT status_event = RegisterWindowMessageW(u"AdapterStatusEvent");
    static const char16_t title[] = u"pointer";
    struct Refused {
        UINT message;
        LPARAM lparam;
    } refused[] = {{status_event, reinterpret_cast<LPARAM>(title)},
                   {WM_SETTEXT, reinterpret_cast<LPARAM>(title)},
                   {WM_COPYDATA, reinterpret_cast<LPARAM>(title)},
                   {WM_APP + 0x3C, 0}};
    for (const Refused& r : refused) {
        SetLastError(0);
        if (PostMessageW(windows[0], r.message, 1, r.lparam) ||
            GetLastError() != ERROR_ACCESS_DENIED) {
            return Fail("a message that may not cross was accepted");
        }
    }
    return Wake(text);
}

int Broadcast() {
    UINT success = RegisterWindowMessageW(u"KRSuccessMessage");
    return PostMessageW(HWND_BROADCAST, success, 0, 0) ? 0 : Fail("broadcast failed");
}

int AsUser(const char* uid_text, const char* socket, const char* hwnd_text) {
    uid_t uid = static_cast<uid_t>(std::strtoul(uid_text, nullptr, 10));
    if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) {
        return Fail("cannot become the other user");
    }
    HWND window = reinterpret_cast<HWND>(std::strtoull(hwnd_text, nullptr, 16));
    SetLastError(0);
    if (KrlPostThroughSocket(socket, window, kLaunch, 0, 0) ||
        GetLastError() != ERROR_ACCESS_DENIED) {
        return Fail("another user's message was not refused");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "wake" && argc == 3) {
        return Wake(argv[2]);
    }
    if (mode == "pointer" && argc == 3) {
        return Pointer(argv[2]);
    }
    if (mode == "broadcast" && argc == 2) {
        return Broadcast();
    }
    if (mode == "as-user" && argc == 5) {
        return AsUser(argv[2], argv[3], argv[4]);
    }
    std::fprintf(stderr,
                 "usage: window_peer wake|pointer TEXT | broadcast | as-user UID SOCKET HWND\n");
    return 2;
}
