/*
 * Starts programs through posix_spawnp from an argument list, with the streams redirected in
 * Spawn. RunCommand collects the output and waits for the exit itself. SpawnCommand returns at
 * once, and its pid then has to go to StopProcess, which ends the child and reaps it.
 */
#include "peer_testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>

extern char** environ;

namespace krltest {
namespace {

// Spawns argv with standard input from /dev/null, standard output on out_fd and standard error
// on err_fd (/dev/null where -1).
pid_t Spawn(const std::vector<std::string>& argv, int out_fd, int err_fd) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The list ends with a null pointer, as exec requires. The other pointers lead into argv,
    // which must outlive the call.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int targets[] = {STDOUT_FILENO, STDERR_FILENO};
    const int sources[] = {out_fd, err_fd};
    for (int i = 0; i < 2; ++i) {
        if (sources[i] >= 0)
            posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
        else
            posix_spawn_file_actions_addopen(&actions, targets[i], "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = Spawn(argv, fds[1], -1);
    // Our copy of the write end must close before reading, or read would never see the end of the
    // output. After a failed spawn, it lets the loop end at once.
    if (fds[1] >= 0)
        close(fds[1]);
    if (output != nullptr) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                output->append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    return pid < 0 ? -1 : WaitExit(pid);
}

pid_t SpawnCommand(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const pid_t pid = Spawn(argv, fd, fd);
    close(fd);
    return pid;
}

void StopProcess(pid_t pid) {
    if (pid <= 0)
        return;
    // A pidfd becomes readable when the process ends, without reaping it. The pid thus stays
    // reserved until WaitExit, and the signals cannot reach another process.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    kill(pid, SIGTERM);
    pollfd ended{pidfd, POLLIN, 0};
    // Without a pidfd there is no way to wait with a limit, so SIGKILL follows at once.
    if (pidfd < 0 || poll(&ended, 1, 2000) != 1)
        kill(pid, SIGKILL);
    if (pidfd >= 0)
        close(pidfd);
    WaitExit(pid);
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace krltest
