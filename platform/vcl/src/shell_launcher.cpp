#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "vcl/drive_path.h"
#include "vcl/launcher.h"

namespace vcl {
namespace {

bool IsAddress(std::string_view text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

bool IsProgram(std::string_view path) {
    if (path.size() < 4)
        return false;
    std::string extension(path.substr(path.size() - 4));
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".exe";
}

// Starts argv detached: an intermediate child starts the program and ends at once, so the
// program is never our child and never a zombie; only the intermediate is waited for. Between
// fork and exec only async-signal-safe calls are made. `search` looks the program up in PATH.
void StartDetached(const std::vector<std::string>& argv, bool search) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t intermediate = fork();
    if (intermediate < 0)
        return;
    if (intermediate == 0) {
        if (fork() == 0) {
            syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
            if (search)
                execvp(args[0], args.data());
            else
                execv(args[0], args.data());
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void CShellLauncher::ShellOpen(std::string_view file) {
    if (IsAddress(file)) {
        StartDetached({"xdg-open", std::string(file)}, true);
        return;
    }
    const std::optional<std::string> path = DrivePathToLinux(file);
    if (!path)
        return;
    if (IsProgram(*path))
        StartDetached({*path}, false);
    else
        StartDetached({"xdg-open", *path}, true);
}

}  // namespace vcl
