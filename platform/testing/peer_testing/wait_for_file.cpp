#include "peer_testing/wait_for_file.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>

#include "peer_testing/child_process.h"

namespace krltest {
namespace {

using Clock = std::chrono::steady_clock;

// Checks `done` each time the watched path reports one of `events`, until it holds or the limit
// passes. The check before the first event covers what happened before the watch began.
bool WaitForChange(const std::filesystem::path& watched, uint32_t events,
                   const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0)
        return false;
    const bool watching = inotify_add_watch(watch, watched.c_str(), events) >= 0;
    const Clock::time_point end = Clock::now() + limit;
    bool reached = done();
    while (watching && !reached) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd changed{watch, POLLIN, 0};
        if (left <= 0 || poll(&changed, 1, static_cast<int>(left)) != 1)
            break;
        char buffer[4096];
        if (read(watch, buffer, sizeof buffer) <= 0)
            break;
        reached = done();
    }
    close(watch);
    return reached;
}

}  // namespace

bool WaitForEntry(const std::filesystem::path& folder, const std::string& name,
                  std::chrono::milliseconds limit) {
    return WaitForChange(
        folder, IN_CREATE | IN_MOVED_TO, [&] { return std::filesystem::exists(folder / name); },
        limit);
}

bool WaitForText(const std::filesystem::path& file, const std::string& text,
                 std::chrono::milliseconds limit) {
    return WaitForChange(
        file, IN_MODIFY, [&] { return ReadText(file).find(text) != std::string::npos; }, limit);
}

}  // namespace krltest
