/*
 * Tells when the programs started under the watch have ended, using a pipe whose write end they
 * inherit as standard input. End of file arrives once the last holder of that end is gone,
 * grandchildren included.
 */
#include "vcl_testing/launch_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vcltest {

CLaunchWatch::CLaunchWatch() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    read_end_ = fds[0];
    write_end_ = fds[1];
    saved_input_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    // dup2 leaves close-on-exec off on the new descriptor, so programs inherit this copy alone.
    dup2(write_end_, STDIN_FILENO);
}

CLaunchWatch::~CLaunchWatch() {
    Restore();
    if (read_end_ >= 0)
        close(read_end_);
}

void CLaunchWatch::Restore() {
    if (saved_input_ >= 0) {
        dup2(saved_input_, STDIN_FILENO);
        close(saved_input_);
        // Resetting to -1 lets the destructor call Restore again harmlessly.
        saved_input_ = -1;
    }
    if (write_end_ >= 0) {
        close(write_end_);
        write_end_ = -1;
    }
}

bool CLaunchWatch::WaitAllEnded(std::chrono::milliseconds limit) {
    // Our own write ends must go first, or end of file would never come.
    Restore();
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        pollfd ready{read_end_, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) != 1)
            return false;
        char buffer[64];
        const ssize_t n = read(read_end_, buffer, sizeof buffer);
        // Bytes written by a program are discarded and the wait continues with the time left.
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

}  // namespace vcltest
