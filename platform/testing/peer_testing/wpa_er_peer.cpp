/*
 * Starts wpa_supplicant in the station's namespace and talks to it over a Unix datagram socket.
 * The constructor writes the configuration, spawns the process, waits for its control socket to
 * appear and lets Open connect and attach. Commands and events share that one socket, so both
 * Command and WaitForEvent read through Receive, which queues events in events_ and hands back
 * anything else as an answer. A step that fails during construction leaves socket_ at -1, which
 * Ready reports.
 */
#include "peer_testing/wpa_er_peer.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "peer_testing/child_process.h"
#include "peer_testing/wait_for_file.h"

namespace krltest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

WpaErPeer::WpaErPeer(const PeerNetwork& network) {
    std::string pattern = (std::filesystem::temp_directory_path() / "krl-wpaer.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || !network.Ready())
        return;
    directory_ = pattern;
    const std::filesystem::path control = directory_ / "ctrl";  // made here, so it can be watched
    std::error_code failed;
    if (!std::filesystem::create_directory(control, failed))
        return;
    const std::filesystem::path config = directory_ / "wpa_supplicant.conf";
    std::ofstream(config) << "ctrl_interface=" << control.string() << "\n";
    pid_ = SpawnCommand({"ip", "netns", "exec", network.StationNamespace(), "wpa_supplicant", "-t",
                         "-Dnone", "-i", network.StationInterface(), "-c", config.string()},
                        directory_ / "wpa_supplicant.log");
    // The entry in the control folder is named after the interface; its appearance shows that
    // there is a socket to connect to.
    if (pid_ > 0 && WaitForEntry(control, network.StationInterface(), 10s))
        Open(control / network.StationInterface());
}

WpaErPeer::~WpaErPeer() {
    if (socket_ >= 0)
        close(socket_);
    // The process is stopped before the folder holding its log and sockets is removed.
    StopProcess(pid_);
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool WpaErPeer::Open(const std::filesystem::path& server) {
    sockaddr_un own{};
    sockaddr_un peer{};
    const std::string ownPath = (directory_ / "client").string();
    // sun_path is a fixed array, and the copies below include the terminating zero, so a path as
    // long as the array is already refused.
    if (ownPath.size() >= sizeof own.sun_path || server.string().size() >= sizeof peer.sun_path)
        return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    own.sun_family = AF_UNIX;
    std::memcpy(own.sun_path, ownPath.c_str(), ownPath.size() + 1);
    peer.sun_family = AF_UNIX;
    std::memcpy(peer.sun_path, server.c_str(), server.string().size() + 1);
    // The client needs a bound path of its own: a datagram server can reply only to a sender that
    // has an address.
    if (bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        close(fd);
        return false;
    }
    // Set before ATTACH because Command sends through socket_; a refusal puts it back to -1.
    socket_ = fd;
    if (Command("ATTACH").rfind("OK", 0) != 0) {
        close(socket_);
        socket_ = -1;
        return false;
    }
    return true;
}

bool WpaErPeer::Receive(std::chrono::milliseconds limit, std::string* answer) {
    pollfd ready{socket_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char buffer[4096];
    const ssize_t length = recv(socket_, buffer, sizeof buffer, 0);
    if (length <= 0)
        return false;
    std::string message(buffer, static_cast<size_t>(length));
    // An event such as "<3>WPS-SUCCESS" is queued as "WPS-SUCCESS". The result is true but *answer
    // stays untouched, which is how callers tell it from an answer.
    if (message.size() > 3 && message[0] == '<' && message[2] == '>') {
        events_.push_back(message.substr(3));
        return true;
    }
    *answer = std::move(message);
    return true;
}

std::string WpaErPeer::Command(const std::string& command) {
    if (socket_ < 0 || send(socket_, command.data(), command.size(), 0) < 0)
        return std::string();
    // One deadline covers the whole exchange, so events arriving in between do not extend the
    // wait.
    const auto end = Clock::now() + 10s;
    std::string answer;
    while (answer.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left <= 0ms || !Receive(left, &answer))
            return std::string();
    }
    return answer;
}

void WpaErPeer::ClearEvents() {
    std::string ignored;
    // A zero limit takes only what has already arrived. Draining comes before the clear because
    // Receive adds to events_.
    while (Receive(0ms, &ignored)) {
    }
    events_.clear();
}

std::string WpaErPeer::WaitForEvent(const std::string& prefix, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        // Queued events are checked before the deadline, so even a zero limit finds one that was
        // received earlier.
        while (!events_.empty()) {
            std::string event = std::move(events_.front());
            events_.pop_front();
            if (event.rfind(prefix, 0) == 0)
                return event;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        std::string stray;  // a late answer to a command that timed out
        if (left <= 0ms || socket_ < 0 || !Receive(left, &stray))
            return std::string();
    }
}

std::string WpaErPeer::Log() const {
    return ReadText(directory_ / "wpa_supplicant.log");
}

}  // namespace krltest
