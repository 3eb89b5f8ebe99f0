// Knowing when every program a launcher started has ended, without waiting for a fixed time.
// Launched programs inherit standard input; while a watch is active the process's standard input
// is the write end of a pipe, so the pipe's end of file comes once each program started meanwhile
// (and all it started) has ended or closed it.
#pragma once

#include <chrono>

namespace vcltest {

class CLaunchWatch {
public:
    CLaunchWatch();   // standard input becomes the pipe's write end
    ~CLaunchWatch();  // standard input is restored
    CLaunchWatch(const CLaunchWatch&) = delete;
    CLaunchWatch& operator=(const CLaunchWatch&) = delete;

    // The pipe's write end, for a child that should count as launched (its standard input).
    int WriteEnd() const { return write_end_; }
    // Restores standard input and waits for the end of file; false after `limit`.
    bool WaitAllEnded(std::chrono::milliseconds limit);

private:
    void Restore();

    int saved_input_ = -1;
    int read_end_ = -1;
    int write_end_ = -1;
};

}  // namespace vcltest
