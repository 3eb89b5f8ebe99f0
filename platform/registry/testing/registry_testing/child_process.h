// Test support: a child program started with extra environment variables and a pipe on its
// standard input, waited for by pid.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

class ChildProcess {
public:
    // Starts `program` with `arguments`; `environment` entries override the parent's variables
    // and the names in `unset` are removed.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {},
                 const std::vector<std::string>& unset = {}) {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0)
            return;
        std::vector<std::string> env_text;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (environment.count(name) || Contains(unset, name))
                continue;
            env_text.push_back(text);
        }
        for (const auto& [name, value] : environment)
            env_text.push_back(name + "=" + value);
        std::vector<char*> env;
        for (std::string& text : env_text)
            env.push_back(text.data());
        env.push_back(nullptr);
        std::vector<std::string> argv_text{program};
        argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : argv_text)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[0]);
        input_ = pipe_ends[1];
    }
    ~ChildProcess() {
        if (input_ >= 0)
            close(input_);
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Writes one byte to the child's standard input (a start signal).
    bool Release() { return input_ >= 0 && write(input_, "g", 1) == 1; }
    // Waits for the child; its exit code, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_)
            return -1;
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static bool Contains(const std::vector<std::string>& names, const std::string& name) {
        for (const std::string& entry : names) {
            if (entry == name)
                return true;
        }
        return false;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    bool waited_ = false;
};
