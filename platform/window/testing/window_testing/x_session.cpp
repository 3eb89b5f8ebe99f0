// X session for the real-window tests.
#include "window_testing/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Runs an X server private to the tests and drives windows on it through command-line tools. Start
// puts the chosen display into the process environment, and children are spawned with environ, so
// tools run afterwards reach that server; Start has to succeed before the rest is used. Queries,
// captures and key input go through RunTool, while the server and the tray host keep running until
// Stop ends them. The waiting methods repeat a tool call until a steady-clock deadline.
extern char** environ;

namespace window_testing {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as a wait without end: a deadline 5 ms in
// the past gives 0, not -5.
int RemainingMs(Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Starts a program with its standard output on `output_fd` (or /dev/null for -1).
pid_t Spawn(const std::vector<std::string>& arguments, int output_fd, int keep_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output_fd >= 0) {
        // The duplicate made here does not carry close-on-exec, so the tool keeps its standard
        // output while the original pipe descriptors close when the program starts.
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    (void)keep_fd;
    std::vector<char*> argv;
    // argv needs writable, null-terminated strings; the pointers refer into this copy, which must
    // outlive the posix_spawnp call.
    std::vector<std::string> copy = arguments;
    for (std::string& argument : copy) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Zero means nothing was started, the same value that Stop and the pid fields use for "no
    // process".
    return result == 0 ? pid : 0;
}

// Asks with SIGTERM, polls every 10 ms for up to 5 seconds, then uses SIGKILL. Both paths reap the
// child, so no zombie is left. The caller's pid is reset to 0, which makes a second call do
// nothing.
void Stop(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = 0;
    }
}

std::string ArtefactFolder() {
    const char* configured = std::getenv("KRL_GUI_ARTIFACTS");
    std::string folder = configured != nullptr ? configured : KRL_GUI_ARTIFACTS_DEFAULT;
    // The result is ignored because the folder usually exists already; only the last level of the
    // path is created.
    mkdir(folder.c_str(), 0755);
    return folder;
}

// Reads a binary PPM (P6, maxval 255).
Screenshot ReadPpm(const std::string& path) {
    Screenshot shot;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> shot.width >> shot.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Leaving it in the stream
    // would shift every colour by one byte.
    in.get();
    // The size limits are checked before the buffer is allocated, which caps it at 10000 x 10000 x
    // 3 bytes. An 800x600 screen needs 1,440,000 bytes.
    if (!in || magic != "P6" || maxval != 255 || shot.width <= 0 || shot.height <= 0 ||
        shot.width > 10000 || shot.height > 10000) {
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(shot.width) *
                                     static_cast<size_t>(shot.height) * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than its header promises gives an empty screenshot, not a partly filled one.
    if (!in) {
        return {};
    }
    shot.pixels.reserve(bytes.size() / 3);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        shot.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    }
    return shot;
}

}  // namespace

// Reads the output first and collects the exit status second, both against one deadline. When time
// runs out the tool is killed, exit_code stays -1 and the output read so far is kept.
ToolResult RunTool(const std::vector<std::string>& arguments, int timeout_ms) {
    ToolResult result;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return result;
    }
    pid_t pid = Spawn(arguments, pipe_fds[1]);
    // The parent's copy of the write end must be closed, or read would never report the end of the
    // output.
    close(pipe_fds[1]);
    if (pid == 0) {
        close(pipe_fds[0]);
        return result;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[4096];
    for (;;) {
        pollfd fd{pipe_fds[0], POLLIN, 0};
        int ready = poll(&fd, 1, RemainingMs(deadline));
        if (ready <= 0) {
            break;  // timed out
        }
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;  // the tool closed its output
        }
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    // A tool can close its output and still run on, so its end is awaited separately within the
    // time that is left.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (RemainingMs(deadline) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A tool ended by a signal has no exit status and is reported as -1 too.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

XSession::~XSession() {
    // The tray host is a client of the server, so it is stopped while its display still exists.
    StopTrayHost();
    Stop(server_);
}

bool XSession::Start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    // Xvfb writes the display it chose to the inherited descriptor when it is ready.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The server gets the descriptor's number as text. The pipe is made without close-on-exec,
    // unlike the one in RunTool, so that this end stays open in the server.
    std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd_text,     "-screen",
                                          "0",    "800x600x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a server that dies early ends the read below at once
    // instead of using up the 15 seconds.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        server_ = 0;
        error = "Xvfb could not be started";
        return false;
    }
    std::string number;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    char c = 0;
    // Only the newline proves that the number is complete: "1" alone could be the start of "12".
    // Reading stops on the newline, the deadline or the end of the pipe.
    while (number.empty() || number.back() != '\n') {
        pollfd fd{fds[0], POLLIN, 0};
        if (poll(&fd, 1, RemainingMs(deadline)) <= 0 || read(fds[0], &c, 1) != 1) {
            break;
        }
        number += c;
    }
    close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        error = "Xvfb did not report its display";
        Stop(server_);
        return false;
    }
    // Dropping the newline turns "12\n" into the display name ":12".
    number.pop_back();
    display_ = ":" + number;
    // Changes the environment of the whole test process, so tools spawned later and a toolkit
    // initialised later both use this display.
    setenv("DISPLAY", display_.c_str(), 1);
    // Keeps GTK on X11 even when the tests are started from a Wayland session.
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return true;
}

bool XSession::StartTrayHost() {
    if (tray_ != 0) {
        return true;
    }
    tray_ = Spawn(
        {"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
         "--heighttype", "pixel", "--height", "32", "--transparent", "false", "--tint", "0xffffff"},
        -1);
    // Ready once it owns the tray selection.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // The window search stands in for readiness; each round starts one xdotool and then pauses 20
    // ms.
    while (TrayHostWindow() == 0 && RemainingMs(deadline) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return TrayHostWindow() != 0;
}

void XSession::StopTrayHost() {
    Stop(tray_);
}

unsigned long XSession::TrayHostWindow() const {
    ToolResult found = RunTool({"xdotool", "search", "--class", "trayer"}, 2000);
    // The output holds one window id per line, and strtoul stops at the first newline, so the
    // first match is returned.
    return found.exit_code == 0 ? std::strtoul(found.output.c_str(), nullptr, 10) : 0;
}

Screenshot XSession::TakeScreenshot(const std::string& name) const {
    std::string base = ArtefactFolder() + "/" + name;
    RunTool({"import", "-window", "root", base + ".png"});
    std::string ppm = base + ".ppm";
    // The screen is captured a second time as PPM, which ReadPpm can parse without an image
    // library; depth 8 gives the maxval of 255 it insists on. This file is deleted after reading
    // and the PNG stays as the artefact.
    RunTool({"import", "-window", "root", "-depth", "8", "ppm:" + ppm});
    Screenshot shot = ReadPpm(ppm);
    unlink(ppm.c_str());
    return shot;
}

bool XSession::FindOnScreen(const std::string& name,
                            const std::function<bool(const Pixel&)>& wanted, int& x, int& y,
                            int timeout_ms) const {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const Screenshot shot = TakeScreenshot(name);
        // A failed capture has height 0, so the scan is skipped and the next round tries again.
        for (int py = 0; py < shot.height; ++py) {
            for (int px = 0; px < shot.width; ++px) {
                if (wanted(shot.At(px, py))) {
                    x = px;
                    y = py;
                    return true;
                }
            }
        }
        // Checked after the scan, so at least one screenshot is examined even with a timeout of 0.
        // On false, x and y are left as they were.
        if (RemainingMs(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

unsigned long XSession::FindWindow(const std::string& title, int timeout_ms) {
    // --sync makes xdotool itself wait for a match; RunTool's timeout kills it if none appears,
    // and the exit code of -1 then becomes 0 here.
    ToolResult found =
        RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", title}, timeout_ms);
    return found.exit_code == 0 ? std::strtoul(found.output.c_str(), nullptr, 10) : 0;
}

std::string XSession::Property(unsigned long window, const std::string& name) {
    return RunTool({"xprop", "-id", std::to_string(window), name}).output;
}

bool XSession::WaitMapped(unsigned long window, bool mapped, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::string info = RunTool({"xwininfo", "-id", std::to_string(window)}, 2000).output;
        // IsViewable also requires every ancestor to be mapped. A window that no longer exists
        // prints no such state and therefore counts as unmapped.
        bool is_mapped = info.find("Map State: IsViewable") != std::string::npos;
        if (is_mapped == mapped) {
            return true;
        }
        if (RemainingMs(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

namespace {

bool PopupMenuShown() {
    // The depth of 1 limits the search to direct children of the root window, where popup menus
    // are placed. Each id found is then asked for its type with a separate xprop run.
    std::istringstream windows(
        RunTool({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ""}, 2000)
            .output);
    for (std::string window; windows >> window;) {
        if (XSession::Property(std::strtoul(window.c_str(), nullptr, 10), "_NET_WM_WINDOW_TYPE")
                .find("_NET_WM_WINDOW_TYPE_POPUP_MENU") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool XSession::WaitPopupMenu(bool shown, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (PopupMenuShown() == shown) {
            return true;
        }
        if (RemainingMs(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

bool XSession::Keys(unsigned long window, const std::vector<std::string>& keys) {
    // Focusing and typing are chained in one xdotool run, so the keys are sent only after --sync
    // has seen the focus arrive. The keys are spaced by 50 ms.
    std::vector<std::string> arguments = {
        "xdotool", "windowfocus", "--sync", std::to_string(window), "key", "--delay", "50"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return RunTool(arguments).exit_code == 0;
}

}  // namespace window_testing
