/*
 * Runs programs as child processes by fork and execvp, and sets up network namespaces by running
 * the ip tool that way. Run and ChildProcess share Spawn: Run blocks until the child ends, while
 * ChildProcess keeps the pid, polls it through Running and ends it in its destructor. VethPair
 * sends its commands through Run, chained so that the first failure skips the rest.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace peer {
namespace {

// The pointers borrow from argv's strings, so argv must outlive them; execvp needs the closing
// null.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

pid_t Spawn(const std::vector<std::string>& argv, const char* outputPath)
{
    std::vector<char*> args = ArgvOf(argv);
    const pid_t pid = fork();
    if (pid == 0) {
        const int output = open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output >= 0) {
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
            close(output);
        }
        execvp(args[0], args.data());
        // Skips the exit handlers and stdio buffers copied from the parent; Run sees 127 as a
        // failure.
        _exit(127);
    }
    return pid;
}

}  // namespace

bool Run(const std::vector<std::string>& argv)
{
    const pid_t pid = Spawn(argv, "/dev/null");
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logPath)
    : m_pid(Spawn(argv, logPath.c_str()))
{
}

ChildProcess::~ChildProcess()
{
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGTERM);
    const bool ended = WaitUntil([this] { return !Running(); }, std::chrono::seconds(5));
    if (!ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool ChildProcess::Running()
{
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // The child is reaped here and the system may reuse its pid, so dropping it keeps a later
        // kill from hitting another process.
        m_pid = -1;
        return false;
    }
    return true;
}

VethPair::VethPair()
{
    const std::string pid = std::to_string(getpid());
    m_localNamespace = "drvlinkA" + pid;
    m_localInterface = "dlvA" + pid;
    m_peerNamespace = "drvlinkB" + pid;
    m_peerInterface = "dlvB" + pid;
    m_ready = Run({"ip", "netns", "add", m_localNamespace}) && Run({"ip", "netns", "add", m_peerNamespace}) &&
              Run({"ip", "-n", m_localNamespace, "link", "add", m_localInterface, "type", "veth", "peer", "name",
                   m_peerInterface, "netns", m_peerNamespace}) &&
              Run({"ip", "-n", m_localNamespace, "link", "set", m_localInterface, "up"}) &&
              Run({"ip", "-n", m_peerNamespace, "link", "set", m_peerInterface, "up"});
}

VethPair::~VethPair()
{
    Run({"ip", "netns", "del", m_localNamespace});
    Run({"ip", "netns", "del", m_peerNamespace});
}

}  // namespace peer
