// The per-user window directory: this process's listener and the requests to other processes.
//
// The packets are window_directory_wire.h's.
// The listener thread reads titles under the record lock and only posts to the queue.
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "win32/errors.h"
#include "win32/file_descriptor.h"
#include "win32/runtime_dir.h"
#include "win32/text.h"
#include "window/user.h"
#include "window/window_directory.h"
#include "window_directory_wire.h"
#include "window_internal.h"

namespace krlwin {
namespace {

using namespace wire;  // the packets' names, inside this unit's own namespace

// Lets the processes of one user list each other's top-level windows and post a few chosen
// messages to them over Unix sockets. Each process listens on a socket named after its pid, and
// its listener thread answers one request per connection. On the asking side, a window handle
// yields the owner's pid, that yields the socket path, and Ask exchanges a single packet each way.
// Registered messages travel by name, because their numbers hold only within one process.
// PostMessageW ties it together by posting locally where it can and using the sockets otherwise.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // A path must be shorter than the field, so that the zero after it, left from the clearing
    // above, still fits. An empty path, which means no runtime directory, is refused here too.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The messages that may cross, by number or by registered name.
const char16_t* const kCrossingNames[] = {u"KRSuccessMessage", u"TaskbarCreated"};
constexpr UINT kCrossingNumbers[] = {WM_APP + 0x6E};

// Ignores case, just as RegisterWindowMessageW does when it matches names.
bool NameCrosses(const std::u16string& name) {
    return std::any_of(
        std::begin(kCrossingNames), std::end(kCrossingNames),
        [&](const char16_t* crossing) { return wcsicmp16(crossing, name.c_str()) == 0; });
}

// One connection: one request, one answer; a peer of another user is refused whatever it asks
// (after its request is read, so that it reads the refusal rather than a closed socket).
void Serve(int fd) {
    std::vector<char> packet(MaxRequestSize());
    // With MSG_TRUNC, recv returns the packet's real length even when it exceeds the buffer. That
    // is how an oversized request is recognised below instead of being decoded in part.
    ssize_t got = recv(fd, packet.data(), packet.size(), MSG_TRUNC);
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies these credentials, so the peer cannot choose them in its request.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
        uint8_t status = static_cast<uint8_t>(Status::Refused);
        (void)!send(fd, &status, 1, MSG_NOSIGNAL);
        return;
    }
    if (got < 0 || static_cast<size_t>(got) > packet.size()) {
        return;
    }
    std::optional<Request> request = DecodeRequest(packet.data(), static_cast<size_t>(got));
    // A packet that cannot be decoded gets no answer; the asking side then sees an empty one.
    if (!request) {
        return;
    }
    if (request->kind == Kind::List) {
        std::vector<ListedWindow> windows;
        {
            // Other threads may change the records meanwhile, so the titles are copied under the
            // lock. Encoding and sending come after it is released, so a slow peer does not hold
            // up the window code.
            std::lock_guard lock(KrlWindowRecordLock());
            for (HWND window : KrlTopLevelWindows()) {
                if (KrlWindowRecord* record = KrlFindWindowRecord(window)) {
                    windows.push_back(
                        {reinterpret_cast<uint64_t>(window), record->visible, record->text});
                }
            }
        }
        std::vector<char> answer = EncodeList(windows);
        (void)!send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        return;
    }
    Status status = Status::Refused;
    UINT message = request->message;
    if (!request->name.empty()) {
        // The name is turned into this process's own number. It is checked first, so that names
        // which may not cross do not fill the table of registered messages.
        message = NameCrosses(request->name) ? RegisterWindowMessageW(request->name.c_str()) : 0;
    } else if (message >= 0xC000) {
        message = 0;  // a registered number means nothing in another process
    }
    // Applies the crossing rule on the receiving side as well, whatever the sender checked. A
    // message of zero or one that may not cross leaves the status at Refused.
    if (message != 0 && KrlMessageCrossesProcesses(message)) {
        HWND window = reinterpret_cast<HWND>(request->window);
        // A broadcast counts as delivered even if this process has no top-level windows.
        if (request->window == kAllWindows) {
            for (HWND top : KrlTopLevelWindows()) {
                PostLocal(top, message, request->wparam, request->lparam);
            }
            status = Status::Delivered;
        } else if (IsLocal(window) && KrlFindWindowRecord(window) != nullptr) {
            PostLocal(window, message, request->wparam, request->lparam);
            status = Status::Delivered;
        } else {
            status = Status::UnknownWindow;
        }
    }
    uint8_t byte = static_cast<uint8_t>(status);
    (void)!send(fd, &byte, 1, MSG_NOSIGNAL);
}

// Owns the listening socket's path and starts the thread. There is one per process, reached
// through Instance.
class Listener {
public:
    static Listener& Instance() {
        static Listener listener;
        return listener;
    }

    void Start() {
        // Runs once even if several threads call Start together. A setup that fails is not tried
        // again: the early returns count as done, and the process then simply has no listener.
        std::call_once(started_, [this] {
            path_ = KrlWindowDirectorySocket(getpid());
            sockaddr_un address;
            if (!FillAddress(path_, address)) {
                return;
            }
            int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                return;
            }
            // An ended process with the same pid may have left its socket file behind, and bind
            // fails on a path that exists.
            unlink(path_.c_str());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(fd, 16) != 0) {
                close(fd);
                return;
            }
            // Registered after the Listener was constructed, so at exit it runs before the
            // Listener's destructor and path_ is still there to read.
            std::atexit([] { unlink(Listener::Instance().path_.c_str()); });
            // The thread lives as long as the process; it only posts to the queue.
            std::thread([fd] {
                // Connections are served one after another. An interrupted or aborted accept is
                // tried again, and other errors end the thread.
                for (;;) {
                    KrlFileDescriptor connection(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
                    if (connection.get() >= 0) {
                        Serve(connection.get());
                    } else if (errno != EINTR && errno != ECONNABORTED) {
                        return;
                    }
                }
            }).detach();
        });
    }

private:
    std::once_flag started_;
    std::string path_;
};

// One request to another process's socket; the answer packet, or false when nobody answered.
bool Ask(const std::string& path, const std::vector<char>& request, std::vector<char>& answer) {
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        return false;
    }
    // SOCK_SEQPACKET keeps packet boundaries, so one send and one recv carry a whole request and a
    // whole answer.
    KrlFileDescriptor fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 ||
        connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    // Limits the wait for the answer to five seconds, so a process that hangs does not block the
    // caller for good.
    timeval timeout{5, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return false;
    }
    answer.assign(wire::kMaxPacket, 0);
    ssize_t got = recv(fd.get(), answer.data(), answer.size(), 0);
    // Only an error or the timeout counts as failure. A peer that closes without answering gives
    // zero bytes, hence true with an empty answer, and callers must check the size.
    if (got < 0) {
        return false;
    }
    answer.resize(static_cast<size_t>(got));
    return true;
}

std::vector<char> MakeRequest(Kind kind, uint64_t window, UINT message, WPARAM wparam,
                              LPARAM lparam) {
    Request request;
    request.kind = kind;
    request.window = window;
    request.message = message;
    // Numbers from 0xC000 up are handed out per process in order of registration, so 0xC001 here
    // may be 0xC000 elsewhere. The name is what both sides share.
    request.name = message >= 0xC000 ? RegisteredMessageName(message) : std::u16string();
    request.wparam = wparam;
    request.lparam = lparam;
    return EncodeRequest(request);
}

std::vector<ListedWindow> ListProcess(const std::string& path) {
    std::vector<char> answer;
    // A process that does not answer counts as one without windows.
    if (!Ask(path, MakeRequest(Kind::List, 0, 0, 0, 0), answer)) {
        return {};
    }
    return DecodeList(answer.data(), answer.size());
}

// The other processes' sockets; those of ended processes are removed.
std::vector<std::string> OtherSockets() {
    std::vector<std::string> sockets;
    std::string directory = KrlUserRuntimeDirectory("windows");
    if (directory.empty()) {
        return sockets;
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return sockets;
    }
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // "1234.sock" gives pid 1234 with ".sock" left over. Other names fail one of these tests,
        // and this process's own socket is left out.
        if (pid <= 0 || end == nullptr || std::strcmp(end, ".sock") != 0 || pid == getpid()) {
            continue;
        }
        std::string path = directory + "/" + entry->d_name;
        // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH proves that
        // it is gone; after any other error the socket is kept.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            unlink(path.c_str());
            continue;
        }
        sockets.push_back(path);
    }
    closedir(dir);
    // readdir gives no fixed order, so sorting makes the result repeatable. The order is that of
    // text: "10.sock" comes before "9.sock".
    std::sort(sockets.begin(), sockets.end());
    return sockets;
}

// The bits of a handle above the lowest 24 are the owner's pid: 0x4D2000010 gives 0x4D2, which is
// 1234.
int ProcessOf(HWND window) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(window) >> 24);
}

}  // namespace
}  // namespace krlwin

// Both the listener and the askers build the path here, so they agree on it. Without a runtime
// directory it is empty, and FillAddress refuses that.
std::string KrlWindowDirectorySocket(int pid) {
    std::string directory = KrlUserRuntimeDirectory("windows");
    return directory.empty() ? std::string() : directory + "/" + std::to_string(pid) + ".sock";
}

void KrlStartWindowDirectory() {
    krlwin::Listener::Instance().Start();
}

bool KrlMessageCrossesProcesses(UINT message) {
    // A registered number is judged by its name, since the number differs between processes. A
    // number that was not registered here has an empty name and does not cross.
    if (message >= 0xC000) {
        return krlwin::NameCrosses(krlwin::RegisteredMessageName(message));
    }
    return std::find(std::begin(krlwin::kCrossingNumbers), std::end(krlwin::kCrossingNumbers),
                     message) != std::end(krlwin::kCrossingNumbers);
}

std::vector<HWND> KrlRemoteTopLevelWindows() {
    std::vector<HWND> windows;
    // Asks the processes in turn, so each one that hangs can add up to the receive timeout.
    for (const std::string& path : krlwin::OtherSockets()) {
        for (const auto& remote : krlwin::ListProcess(path)) {
            windows.push_back(reinterpret_cast<HWND>(remote.window));
        }
    }
    return windows;
}

bool KrlRemoteWindowTitle(HWND window, std::u16string& title) {
    // Local titles are not fetched this way; false also covers an owner that does not answer or no
    // longer lists the window. The title is written only on success.
    if (krlwin::IsLocal(window)) {
        return false;
    }
    for (const auto& remote :
         krlwin::ListProcess(KrlWindowDirectorySocket(krlwin::ProcessOf(window)))) {
        if (reinterpret_cast<HWND>(remote.window) == window) {
            title = remote.title;
            return true;
        }
    }
    return false;
}

BOOL KrlPostThroughSocket(const std::string& socket_path, HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) {
    uint64_t target =
        window == HWND_BROADCAST ? krlwin::kAllWindows : reinterpret_cast<uint64_t>(window);
    std::vector<char> answer;
    // A proper answer to a post is exactly one status byte. Silence or another length is reported
    // as ERROR_NOT_FOUND.
    if (!krlwin::Ask(socket_path,
                     krlwin::MakeRequest(krlwin::Kind::Post, target, message, wparam, lparam),
                     answer) ||
        answer.size() != 1) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    switch (static_cast<krlwin::Status>(answer[0])) {
    case krlwin::Status::Delivered:
        return TRUE;
    case krlwin::Status::UnknownWindow:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    default:
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Local windows get each broadcast, while other processes are asked only if the message may
    // cross. The result is TRUE even if one of them fails.
    if (window == HWND_BROADCAST) {
        for (HWND top : KrlTopLevelWindows()) {
            krlwin::PostLocal(top, message, wparam, lparam);
        }
        if (KrlMessageCrossesProcesses(message)) {
            for (const std::string& path : krlwin::OtherSockets()) {
                KrlPostThroughSocket(path, HWND_BROADCAST, message, wparam, lparam);
            }
        }
        return TRUE;
    }
    // A null window is passed on to the local queue unchecked, as a message for the thread and not
    // for a window.
    if (window == nullptr || krlwin::IsLocal(window)) {
        if (window != nullptr && !IsWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        krlwin::PostLocal(window, message, wparam, lparam);
        return TRUE;
    }
    // The crossing rule is not tested here for a single window; the receiving process refuses what
    // may not cross, and that comes back as ERROR_ACCESS_DENIED.
    return KrlPostThroughSocket(KrlWindowDirectorySocket(krlwin::ProcessOf(window)), window,
                                message, wparam, lparam);
}
