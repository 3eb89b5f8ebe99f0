/*
 * Runs an Xvfb server as a child process for the life of one object. The constructor gives the
 * child the write end of a pipe, closes its own copy and reads the display number that Xvfb writes
 * there. If any step fails the name stays empty, and that is how callers learn that no display is
 * available. The destructor hands the pid to StopProcess in either case.
 */
#include "vcl_testing/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "peer_testing/child_process.h"

extern char** environ;

namespace vcltest {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);

// Reads the display number Xvfb writes, with its line end, to `fd`; empty on time-out.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto end = std::chrono::steady_clock::now() + kStartLimit;
    // The number can arrive in pieces, so only the line end completes it: "1" followed by "2\n"
    // gives "12".
    while (number.empty() || number.back() != '\n') {
        // Recomputed in each round, so the limit covers the whole wait and not each single read.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) != 1)
            return {};
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        number.append(buffer, static_cast<size_t>(n));
    }
    number.pop_back();
    return number;
}

}  // namespace

CXvfbDisplay::CXvfbDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> argv = {"Xvfb",        "-displayfd", fd_text, "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp",   "-noreset"};
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which must therefore stay unchanged until the
    // spawn.
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The write end stays open in the child under its own number (dup2 onto itself clears
    // close-on-exec).
    posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Once the parent's copy is closed, an Xvfb that exits early brings end of file, and the
    // reader need not wait out the limit.
    close(fds[1]);
    if (rc != 0) {
        // A failed spawn leaves the pid's value unspecified.
        pid_ = -1;
    } else {
        const std::string number = ReadDisplayNumber(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    close(fds[0]);
}

CXvfbDisplay::~CXvfbDisplay() {
    krltest::StopProcess(pid_);
}

}  // namespace vcltest
