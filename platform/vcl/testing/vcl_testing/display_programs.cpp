/*
 * Starts and observes programs on a test's X display. StartOnDisplay spawns the program and
 * returns its pid, which WaitForExit later reaps; FindWindow goes through RunOnDisplay, which sets
 * up the environment for the X tools.
 */
#include "vcl_testing/display_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "peer_testing/child_process.h"

namespace vcltest {

pid_t StartOnDisplay(const std::string& program, const std::string& display,
                     const std::filesystem::path& folder, std::vector<std::string> environment,
                     const std::filesystem::path& log) {
    environment.push_back("DISPLAY=" + display);
    environment.push_back("HOME=" + folder.string());
    // The child gets only the listed environment, so sanitizer options must be copied over by
    // hand.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    environment.push_back("LSAN_OPTIONS=suppressions=" VCL_TOOLKIT_LEAK_SUPPRESSIONS);
    // These pointers lead into the strings of `environment`, which must not change from here until
    // the spawn.
    std::vector<char*> env;
    for (std::string& entry : environment)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in order in the child: after the folder change a relative log path resolves
    // there, and standard error is duplicated once standard output is the log, so both share one
    // file offset.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // Returns an error number instead of setting errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int RunOnDisplay(const std::string& display, std::vector<std::string> argv, std::string* output) {
    // Running {"xprop"} on ":5" becomes env DISPLAY=:5 LC_ALL=C.UTF-8 xprop.
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display, "LC_ALL=C.UTF-8"});
    return krltest::RunCommand(argv, output);
}

std::string FindWindow(const std::string& display, const std::string& how,
                       const std::string& pattern) {
    std::string found;
    // --sync waits for a match without limit; timeout bounds it and gives a non-zero status when
    // it expires.
    if (RunOnDisplay(
            display,
            {"timeout", "10", "xdotool", "search", "--sync", "--onlyvisible", how, pattern},
            &found) != 0)
        return {};
    // Keeps the first line; without a newline, find gives npos and the whole text stays.
    return found.substr(0, found.find('\n'));
}

int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    // A pidfd turns readable when the process ends, which lets poll apply the time limit that
    // waitpid lacks.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const bool done = pidfd >= 0 && poll(&ended, 1, static_cast<int>(limit.count())) == 1;
    if (pidfd >= 0)
        close(pidfd);
    int status = 0;
    // After a timeout the process is not reaped, so the caller can wait again.
    if (!done || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vcltest
