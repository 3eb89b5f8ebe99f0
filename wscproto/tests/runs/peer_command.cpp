/*
 * Starts child processes and collects their exit. RunCommand waits for its child and can capture
 * stdout through a pipe; SpawnCommand returns at once, leaving the child writing to a log file,
 * and StopProcess ends and reaps it later. Both starters go through Spawn, which reports failure
 * as -1.
 */
#include "peer_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace wsctest {
namespace {

// The pointers refer to the strings in argv, which must outlive their use. The closing null marks
// the end of the list for the spawned program.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns argv with stdout on outFd (or /dev/null when outFd is -1) and stderr on errFd.
pid_t Spawn(const std::vector<std::string>& argv, int outFd, int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        // The duplicate made by dup2 stays open across exec, while the original descriptor, opened
        // with O_CLOEXEC, closes in the child.
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args = ArgvPointers(argv);
    pid_t pid = -1;
    // posix_spawnp returns its error number directly rather than through errno.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // An exit code of 3 returns 3; a child ended by a signal returns -1, like a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = Spawn(argv, fds[1], -1);
    // The parent must drop its write end before reading, or the read below would never see end of
    // file.
    if (fds[1] >= 0)
        close(fds[1]);
    if (output != nullptr) {
        char buffer[4096];
        ssize_t n;
        // The pipe is drained before waiting for the exit, since a child that fills it would block
        // and never finish.
        while ((n = read(fds[0], buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                output->append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    return pid < 0 ? -1 : WaitExit(pid);
}

pid_t SpawnCommand(const std::vector<std::string>& argv, const std::string& logPath) {
    int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    pid_t pid = Spawn(argv, fd, fd);
    close(fd);
    return pid;
}

void StopProcess(pid_t pid) {
    // kill treats 0 and negative values as process groups or broadcasts, so they must not reach
    // it.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // A peer that ignores SIGTERM for two seconds is killed.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        // Either the child has just been reaped or there is no such child to wait for.
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so a blocking wait is acceptable here; it also reaps
    // the child.
    WaitExit(pid);
}

}  // namespace wsctest
