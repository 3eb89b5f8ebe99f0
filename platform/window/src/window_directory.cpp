// The per-user window directory: this process's listener and the requests to other processes.
//
// Wire format (host byte order; both ends are this layer on one machine), one SOCK_SEQPACKET
// packet per request and one per answer:
//   request: magic, kind (List, Post), window (8 bytes, 0xFFFF for all), message number (0 for a
//            registered message), name length in units (at most 255), wparam, lparam, name units.
//   answer to Post: one status byte. Answer to List: records of window, shown flag, title length
//            (at most 255 units), title units.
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
#include "window_internal.h"

namespace krlwin {
namespace {

constexpr uint32_t kMagic = 0x4B524C57;  // "KRLW"
constexpr size_t kMaxNameUnits = 255;
constexpr size_t kMaxTitleUnits = 255;
constexpr size_t kMaxPacket = 65536;
constexpr uint64_t kAllWindows = 0xFFFF;

enum class Kind : uint32_t {
    List = 1,
    Post = 2
};
enum class Status : uint8_t {
    Delivered = 0,
    Refused = 1,
    UnknownWindow = 2
};

struct RequestHeader {
    uint32_t magic;
    uint32_t kind;
    uint64_t window;
    uint32_t message;
    uint32_t name_units;
    uint64_t wparam;
    int64_t lparam;
};

struct ListRecordHeader {
    uint64_t window;
    uint32_t visible;
    uint32_t title_units;
};

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The messages that may cross, by number or by registered name.
const char16_t* const kCrossingNames[] = {u"KRSuccessMessage", u"TaskbarCreated"};
constexpr UINT kCrossingNumbers[] = {WM_APP + 0x6E};

bool NameCrosses(const std::u16string& name) {
    return std::any_of(
        std::begin(kCrossingNames), std::end(kCrossingNames),
        [&](const char16_t* crossing) { return wcsicmp16(crossing, name.c_str()) == 0; });
}

// One connection: one request, one answer; a peer of another user is refused whatever it asks
// (after its request is read, so that it reads the refusal rather than a closed socket).
void Serve(int fd) {
    std::vector<char> packet(sizeof(RequestHeader) + kMaxNameUnits * 2);
    ssize_t got = recv(fd, packet.data(), packet.size(), MSG_TRUNC);
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
        uint8_t status = static_cast<uint8_t>(Status::Refused);
        (void)!send(fd, &status, 1, MSG_NOSIGNAL);
        return;
    }
    if (got < static_cast<ssize_t>(sizeof(RequestHeader)) ||
        static_cast<size_t>(got) > packet.size()) {
        return;
    }
    RequestHeader header;
    std::memcpy(&header, packet.data(), sizeof header);
    if (header.magic != kMagic || header.name_units > kMaxNameUnits ||
        static_cast<size_t>(got) != sizeof header + header.name_units * 2) {
        return;
    }
    if (header.kind == static_cast<uint32_t>(Kind::List)) {
        std::vector<char> answer;
        std::lock_guard lock(KrlWindowRecordLock());
        for (HWND window : KrlTopLevelWindows()) {
            KrlWindowRecord* record = KrlFindWindowRecord(window);
            if (record == nullptr) {
                continue;
            }
            std::u16string title = record->text.substr(0, kMaxTitleUnits);
            ListRecordHeader entry{reinterpret_cast<uint64_t>(window), record->visible ? 1u : 0u,
                                   static_cast<uint32_t>(title.size())};
            if (answer.size() + sizeof entry + title.size() * 2 > kMaxPacket) {
                break;
            }
            const char* bytes = reinterpret_cast<const char*>(&entry);
            answer.insert(answer.end(), bytes, bytes + sizeof entry);
            bytes = reinterpret_cast<const char*>(title.data());
            answer.insert(answer.end(), bytes, bytes + title.size() * 2);
        }
        (void)!send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        return;
    }
    if (header.kind != static_cast<uint32_t>(Kind::Post)) {
        return;
    }
    Status status = Status::Refused;
    UINT message = header.message;
    if (header.name_units > 0) {
        std::u16string name(header.name_units, u'\0');
        std::memcpy(name.data(), packet.data() + sizeof header, header.name_units * 2);
        message = NameCrosses(name) ? RegisterWindowMessageW(name.c_str()) : 0;
    } else if (message >= 0xC000) {
        message = 0;  // a registered number means nothing in another process
    }
    if (message != 0 && KrlMessageCrossesProcesses(message)) {
        HWND window = reinterpret_cast<HWND>(header.window);
        if (header.window == kAllWindows) {
            for (HWND top : KrlTopLevelWindows()) {
                PostLocal(top, message, header.wparam, header.lparam);
            }
            status = Status::Delivered;
        } else if (IsLocal(window) && KrlFindWindowRecord(window) != nullptr) {
            PostLocal(window, message, header.wparam, header.lparam);
            status = Status::Delivered;
        } else {
            status = Status::UnknownWindow;
        }
    }
    uint8_t byte = static_cast<uint8_t>(status);
    (void)!send(fd, &byte, 1, MSG_NOSIGNAL);
}

class Listener {
public:
    static Listener& Instance() {
        static Listener listener;
        return listener;
    }

    void Start() {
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
            unlink(path_.c_str());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(fd, 16) != 0) {
                close(fd);
                return;
            }
            std::atexit([] { unlink(Listener::Instance().path_.c_str()); });
            // The thread lives as long as the process; it only posts to the queue.
            std::thread([fd] {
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
    KrlFileDescriptor fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 ||
        connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    timeval timeout{5, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return false;
    }
    answer.assign(kMaxPacket, 0);
    ssize_t got = recv(fd.get(), answer.data(), answer.size(), 0);
    if (got < 0) {
        return false;
    }
    answer.resize(static_cast<size_t>(got));
    return true;
}

std::vector<char> MakeRequest(Kind kind, uint64_t window, UINT message, WPARAM wparam,
                              LPARAM lparam) {
    std::u16string name = message >= 0xC000 ? RegisteredMessageName(message) : std::u16string();
    name.resize(std::min(name.size(), kMaxNameUnits));
    RequestHeader header{kMagic,
                         static_cast<uint32_t>(kind),
                         window,
                         name.empty() ? message : 0,
                         static_cast<uint32_t>(name.size()),
                         wparam,
                         lparam};
    std::vector<char> request(sizeof header + name.size() * 2);
    std::memcpy(request.data(), &header, sizeof header);
    std::memcpy(request.data() + sizeof header, name.data(), name.size() * 2);
    return request;
}

struct RemoteWindow {
    HWND window;
    bool visible;
    std::u16string title;
};

std::vector<RemoteWindow> ListProcess(const std::string& path) {
    std::vector<char> answer;
    std::vector<RemoteWindow> windows;
    if (!Ask(path, MakeRequest(Kind::List, 0, 0, 0, 0), answer)) {
        return windows;
    }
    size_t at = 0;
    while (answer.size() - at >= sizeof(ListRecordHeader)) {
        ListRecordHeader entry;
        std::memcpy(&entry, answer.data() + at, sizeof entry);
        at += sizeof entry;
        if (entry.title_units > kMaxTitleUnits || answer.size() - at < entry.title_units * 2) {
            break;
        }
        std::u16string title(entry.title_units, u'\0');
        std::memcpy(title.data(), answer.data() + at, entry.title_units * 2);
        at += entry.title_units * 2;
        windows.push_back(
            {reinterpret_cast<HWND>(entry.window), entry.visible != 0, std::move(title)});
    }
    return windows;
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
        if (pid <= 0 || end == nullptr || std::strcmp(end, ".sock") != 0 || pid == getpid()) {
            continue;
        }
        std::string path = directory + "/" + entry->d_name;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            unlink(path.c_str());
            continue;
        }
        sockets.push_back(path);
    }
    closedir(dir);
    std::sort(sockets.begin(), sockets.end());
    return sockets;
}

int ProcessOf(HWND window) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(window) >> 24);
}

}  // namespace
}  // namespace krlwin

std::string KrlWindowDirectorySocket(int pid) {
    std::string directory = KrlUserRuntimeDirectory("windows");
    return directory.empty() ? std::string() : directory + "/" + std::to_string(pid) + ".sock";
}

void KrlStartWindowDirectory() {
    krlwin::Listener::Instance().Start();
}

bool KrlMessageCrossesProcesses(UINT message) {
    if (message >= 0xC000) {
        return krlwin::NameCrosses(krlwin::RegisteredMessageName(message));
    }
    return std::find(std::begin(krlwin::kCrossingNumbers), std::end(krlwin::kCrossingNumbers),
                     message) != std::end(krlwin::kCrossingNumbers);
}

std::vector<HWND> KrlRemoteTopLevelWindows() {
    std::vector<HWND> windows;
    for (const std::string& path : krlwin::OtherSockets()) {
        for (const auto& remote : krlwin::ListProcess(path)) {
            windows.push_back(remote.window);
        }
    }
    return windows;
}

bool KrlRemoteWindowTitle(HWND window, std::u16string& title) {
    if (krlwin::IsLocal(window)) {
        return false;
    }
    for (const auto& remote :
         krlwin::ListProcess(KrlWindowDirectorySocket(krlwin::ProcessOf(window)))) {
        if (remote.window == window) {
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
    if (window == nullptr || krlwin::IsLocal(window)) {
        if (window != nullptr && !IsWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        krlwin::PostLocal(window, message, wparam, lparam);
        return TRUE;
    }
    return KrlPostThroughSocket(KrlWindowDirectorySocket(krlwin::ProcessOf(window)), window,
                                message, wparam, lparam);
}
