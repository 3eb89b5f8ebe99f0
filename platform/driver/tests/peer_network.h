// Peer test helpers: two network namespaces joined by a veth pair, and a hostapd started in one of
// them. Names carry the process id; everything made is removed again, also when a test fails.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace driver::testing {

// Starts a program with its output appended to `log`; its pid, or -1 when it cannot start.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Runs a program to its end; its exit status, or -1 when it cannot start or was killed.
inline int Run(const std::vector<std::string>& args, const std::filesystem::path& log) {
    pid_t pid = Spawn(args, log);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Waits up to `milliseconds` until an entry named `name` appears in `folder`.
inline bool WaitForEntry(const std::filesystem::path& folder, const std::string& name,
                         int milliseconds) {
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0)
        return false;
    inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    bool present = std::filesystem::exists(folder / name);  // made before the watch began
    pollfd changed{watch, POLLIN, 0};
    while (!present && poll(&changed, 1, milliseconds) == 1) {
        char events[4096];
        if (read(watch, events, sizeof events) <= 0)
            break;
        present = std::filesystem::exists(folder / name);
    }
    close(watch);
    return present;
}

// A scratch folder for one test, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("krl-peer-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Namespaces "krlA<pid>" (the client's end, interface "kA<pid>") and "krlB<pid>" (the peer's end,
// "kB<pid>"), both links up.
class NamespacePair {
public:
    explicit NamespacePair(const std::filesystem::path& log)
        : log_(log),
          id_(std::to_string(getpid())),
          client_ns_("krlA" + id_),
          peer_ns_("krlB" + id_),
          client_if_("kA" + id_),
          peer_if_("kB" + id_) {
        ok_ = Run({"ip", "netns", "add", client_ns_}, log_) == 0 &&
              Run({"ip", "netns", "add", peer_ns_}, log_) == 0 &&
              Run({"ip", "link", "add", client_if_, "netns", client_ns_, "type", "veth", "peer",
                   "name", peer_if_, "netns", peer_ns_},
                  log_) == 0 &&
              Run({"ip", "-n", client_ns_, "link", "set", client_if_, "up"}, log_) == 0 &&
              Run({"ip", "-n", peer_ns_, "link", "set", peer_if_, "up"}, log_) == 0;
    }
    ~NamespacePair() {
        // Deleting a namespace deletes its end of the veth pair, and with it the other end.
        Run({"ip", "netns", "del", client_ns_}, log_);
        Run({"ip", "netns", "del", peer_ns_}, log_);
    }
    bool ok() const { return ok_; }
    const std::string& id() const { return id_; }
    const std::string& clientNamespace() const { return client_ns_; }
    const std::string& peerNamespace() const { return peer_ns_; }
    const std::string& clientInterface() const { return client_if_; }
    const std::string& peerInterface() const { return peer_if_; }

private:
    std::filesystem::path log_;
    std::string id_, client_ns_, peer_ns_, client_if_, peer_if_;
    bool ok_ = false;
};

// hostapd as a wired authenticator with the registration protocol, a child process in the peer's
// namespace. It is ready once its control socket exists: its packet socket on the interface is
// open by then. It is stopped by its pid.
class HostapdPeer {
public:
    HostapdPeer(const NamespacePair& network, const std::filesystem::path& folder)
        : log_(folder / "hostapd.log") {
        std::filesystem::path config = folder / "hostapd.conf";
        std::filesystem::path control = folder / "ctrl";
        std::filesystem::create_directories(control);
        std::ofstream(config)
            << "interface=" << network.peerInterface() << "\n"
            << "driver=wired\n"
            << "ctrl_interface=" << control.string() << "\n"
            << "ieee8021x=1\neapol_version=2\nuse_pae_group_addr=1\neap_server=1\n"
            << "ssid=krl-peer-" << network.id() << "\n"
            << "wpa=2\nwpa_key_mgmt=WPA-PSK\nwpa_pairwise=CCMP\nwpa_passphrase=peer-test-"
               "passphrase\n"
            << "wps_state=2\nuuid=12345678-9abc-def0-1234-56789abcdef0\n"
            << "device_name=Peer AP\nmanufacturer=Peer\nmodel_name=Peer\nmodel_number=1\n"
            << "serial_number=1\ndevice_type=6-0050F204-1\nconfig_methods=display push_button "
               "keypad\n";
        pid_ = Spawn(
            {"ip", "netns", "exec", network.peerNamespace(), "hostapd", "-dd", config.string()},
            log_);
        ready_ = pid_ > 0 && WaitForEntry(control, network.peerInterface(), 5000);
    }
    ~HostapdPeer() {
        if (pid_ <= 0)
            return;
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        kill(pid_, SIGTERM);
        pollfd ended{pidfd, POLLIN, 0};
        if (pidfd < 0 || poll(&ended, 1, 5000) != 1)
            kill(pid_, SIGKILL);
        if (pidfd >= 0)
            close(pidfd);
        waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }
    std::string Log() const { return ReadText(log_); }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace driver::testing
