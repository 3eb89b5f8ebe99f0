// The real window under Xvfb, driven with xdotool and read with xprop: the window manager's
// hints, the caption, each click area starting its action (fake programs and a fake xdg-open log
// how they were started), a click elsewhere starting nothing, and the close area ending the
// program with exit code 0. Every wait is bounded; processes are stopped by their pid.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "discmenu_settings.h"
#include "peer_testing/child_process.h"
#include "peer_testing/wait_for_file.h"
#include "vcl_testing/launch_watch.h"
#include "vcl_testing/xvfb_display.h"

namespace discmenu {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr auto kLimit = seconds(10);

void WriteScript(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// Waits for the process to end (bounded); its exit code, or -1 when it did not end in time or
// was killed.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const bool done = pidfd >= 0 && poll(&ended, 1, static_cast<int>(limit.count())) == 1;
    if (pidfd >= 0)
        close(pidfd);
    int status = 0;
    if (!done || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DiscmenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb_.Started()) << "Xvfb did not start";
        folder_ = fs::temp_directory_path() / ("discmenu_gui_" + std::to_string(getpid()));
        log_ = folder_ / "launches.log";
        const std::string logger = "printf '%s %s\\n' \"$0\" \"$*\" >> \"$VCL_TEST_LOG\"";
        WriteScript(folder_ / "bin" / "xdg-open",
                    "printf 'xdg-open %s\\n' \"$*\" >> \"$VCL_TEST_LOG\"");
        for (const char* program :
             {"Drivers/Setup.exe", "Drivers/WPS.exe", "Acrobat Reader/setup.exe"})
            WriteScript(folder_ / program, logger);
        std::ofstream(log_).flush();
    }

    void TearDown() override {
        if (pid_ > 0)
            krltest::StopProcess(pid_);
        fs::remove_all(folder_);
    }

    // Starts the menu in the folder, on the test's display, with the fake xdg-open first in PATH.
    void StartMenu() {
        const std::string path = (folder_ / "bin").string() + ":" + std::getenv("PATH");
        std::vector<std::string> environment = {"DISPLAY=" + xvfb_.Name(), "PATH=" + path,
                                                "VCL_TEST_LOG=" + log_.string(),
                                                "HOME=" + folder_.string()};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                environment.push_back(std::string(name) + "=" + value);
        // Under LeakSanitizer the toolkit's own never-freed memory is not the menu's leak.
        environment.push_back("LSAN_OPTIONS=suppressions=" VCL_TOOLKIT_LEAK_SUPPRESSIONS);
        std::vector<char*> env;
        for (std::string& entry : environment)
            env.push_back(entry.data());
        env.push_back(nullptr);
        std::string program = DISCMENU_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        const std::string output = (folder_ / "discmenu.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv, env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        std::string found;
        // Found by its class: the name search does not read the UTF-8 caption.
        ASSERT_EQ(Tool({"timeout", "10", "xdotool", "search", "--sync", "--onlyvisible",
                        "--classname", "^discmenu$"},
                       &found),
                  0)
            << krltest::ReadText(output);
        window_ = found.substr(0, found.find('\n'));
    }

    int Tool(std::vector<std::string> argv, std::string* output = nullptr) {
        return krltest::RunCommand(
            [&] {
                std::vector<std::string> full = {"env", "DISPLAY=" + xvfb_.Name(),
                                                 "LC_ALL=C.UTF-8"};
                full.insert(full.end(), argv.begin(), argv.end());
                return full;
            }(),
            output);
    }

    std::string Property(const std::string& name) {
        std::string text;
        EXPECT_EQ(Tool({"xprop", "-id", window_, name}, &text), 0);
        return text;
    }

    void ClickAt(int x, int y) {
        ASSERT_EQ(Tool({"xdotool", "mousemove", "--window", window_, std::to_string(x),
                        std::to_string(y), "click", "1"}),
                  0);
    }

    vcltest::CXvfbDisplay xvfb_;
    fs::path folder_;
    fs::path log_;
    pid_t pid_ = -1;
    std::string window_;
};

TEST_F(DiscmenuWindowTest, TheWindowsHintsAndCaption) {
    StartMenu();
    // Functions: move only; decorations: border and title only.
    EXPECT_NE(Property("_MOTIF_WM_HINTS").find("= 0x3, 0x4, 0xa, 0x0, 0x0"), std::string::npos)
        << Property("_MOTIF_WM_HINTS");
    const std::string hints = Property("WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("program specified minimum size: 594 by 450"), std::string::npos) << hints;
    EXPECT_NE(hints.find("program specified maximum size: 594 by 450"), std::string::npos) << hints;
    EXPECT_NE(Property("_NET_WM_NAME")
                  .find("= \"Skylane Go\xE2\x84\xA2 N 802.11n Wireless USB 2.0 Adapter\""),
              std::string::npos)
        << Property("_NET_WM_NAME");
    EXPECT_NE(Property("_NET_WM_ICON").find("Icon (32 x 32)"), std::string::npos);
    std::string geometry;
    ASSERT_EQ(Tool({"xdotool", "getwindowgeometry", window_}, &geometry), 0);
    EXPECT_NE(geometry.find("Geometry: 594x450"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Position: 215,159"), std::string::npos) << geometry;  // centred
}

TEST_F(DiscmenuWindowTest, EachAreaStartsItsActionAndCloseEndsTheMenu) {
    const std::string root = folder_.string();
    const std::vector<std::string> expected = {
        root + "/Drivers/Setup.exe ",
        root + "/Drivers/WPS.exe ",
        root + "/Acrobat Reader/setup.exe ",
        "xdg-open " + root + "/Manual/discmenu_MN.PDF",
        std::string("xdg-open ") + kSellerAddress,
    };
    const int centres[][2] = {{383, 197}, {426, 232}, {353, 268}, {351, 303}, {341, 341}};
    vcltest::CLaunchWatch watch;  // the menu and all it starts inherit its pipe
    StartMenu();
    for (size_t i = 0; i < expected.size(); ++i) {
        ClickAt(centres[i][0], centres[i][1]);
        EXPECT_TRUE(krltest::WaitForText(log_, expected[i] + "\n", kLimit)) << expected[i];
    }
    for (const auto& p : {std::pair{100, 50}, {300, 215}, {260, 250}, {520, 440}})
        ClickAt(p.first, p.second);
    ClickAt(560, 436);
    EXPECT_EQ(WaitForExit(pid_, kLimit), 0) << krltest::ReadText(folder_ / "discmenu.log");
    pid_ = -1;
    ASSERT_TRUE(watch.WaitAllEnded(kLimit));  // nothing the menu started is still running
    std::string all;
    for (const std::string& line : expected)
        all += line + "\n";
    EXPECT_EQ(krltest::ReadText(log_), all);  // the clicks outside started nothing
}

}  // namespace
}  // namespace discmenu
