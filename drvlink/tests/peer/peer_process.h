// Processes and network namespaces of a peer test: commands run without a shell, a peer started
// and stopped by its pid, and the namespace with its veth pair removed when the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace peer {

// Runs a program to its end; true when it exited with 0.
bool Run(const std::vector<std::string>& argv);

// A child process started with its output in a log file, stopped (SIGTERM, then SIGKILL) by its
// pid when the owner goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& logPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running();

private:
    pid_t m_pid = -1;
};

// Two network namespaces of the test's own, named after its pid, joined by a veth pair whose
// ends are up: one end for our side, one for the peer. The destructor deletes both namespaces,
// which removes the pair.
class VethPair {
public:
    VethPair();
    ~VethPair();
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& LocalNamespace() const { return m_localNamespace; }
    const std::string& LocalInterface() const { return m_localInterface; }
    const std::string& PeerNamespace() const { return m_peerNamespace; }
    const std::string& PeerInterface() const { return m_peerInterface; }

private:
    std::string m_localNamespace;
    std::string m_localInterface;
    std::string m_peerNamespace;
    std::string m_peerInterface;
    bool m_ready = false;
};

// Waits until `condition` holds or `limit` passes, looking every 20 ms (for states that give no
// event to wait on, such as a peer's control socket appearing); the answer is the last look.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace peer
