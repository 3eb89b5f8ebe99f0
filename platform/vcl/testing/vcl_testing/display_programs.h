// Programs on a test's X display: the program under test started in a folder of its own, the X
// tools (xdotool, xprop) run against the display, and bounded waits for windows and exits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vcltest {

// Starts `program` in `folder` on `display` with the environment `environment` (NAME=VALUE)
// plus DISPLAY, HOME (the folder) and the sanitizers' options; LeakSanitizer is told to pass
// over the toolkit's never-freed memory. Standard output and error go to `log`; standard input
// is inherited (see CLaunchWatch). The pid, or -1.
pid_t StartOnDisplay(const std::string& program, const std::string& display,
                     const std::filesystem::path& folder, std::vector<std::string> environment,
                     const std::filesystem::path& log);

// Runs an X tool against the display (UTF-8 locale); its exit status.
int RunOnDisplay(const std::string& display, std::vector<std::string> argv,
                 std::string* output = nullptr);

// The first visible window whose WM_CLASS instance or whose WM_NAME matches the regular
// expression (xdotool's --classname or --name), waiting at most 10 s; empty when none showed.
std::string FindWindow(const std::string& display, const std::string& how,
                       const std::string& pattern);

// Waits for the process to end; its exit code, or -1 when it did not end within `limit` (then
// it still runs) or was killed.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit);

}  // namespace vcltest
