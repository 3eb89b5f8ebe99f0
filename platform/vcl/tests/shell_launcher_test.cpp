// The real launcher against fake programs and a fake xdg-open that log how they were started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peer_testing/child_process.h"
#include "vcl/launcher.h"
#include "vcl_testing/launch_watch.h"

namespace vcl {
namespace {

namespace fs = std::filesystem;

constexpr int kOurDescriptor = 50;  // open in the test, must not reach a launched program

void WriteScript(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement. That matters because Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// For example "/tmp/x" becomes "C:\tmp\x".
std::string DrivePath(const fs::path& path) {
    std::string text = "C:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

class ShellLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vcl_launch_" + std::to_string(getpid()));
        log_ = folder_ / "launches.log";
        // The script appends its line, so launches that run side by side do not overwrite each
        // other's entries.
        WriteScript(folder_ / "bin" / "xdg-open",
                    "printf 'xdg-open %s\\n' \"$*\" >> \"$VCL_TEST_LOG\"");
        // The script looks for the descriptor in its own /proc entry and logs its path, its
        // argument count and the outcome.
        const std::string program =
            "if [ -e /proc/$$/fd/" + std::to_string(kOurDescriptor) +
            " ]; then fds=leaked; else fds=clean; fi\n"
            "printf 'program %s %s %s\\n' \"$0\" \"$#\" \"$fds\" >> \"$VCL_TEST_LOG\"";
        WriteScript(folder_ / "Drivers" / "Setup.exe", program);
        // The space and the semicolon would split this path if it went through a shell; the log
        // must show it whole.
        WriteScript(folder_ / "a b;touch pwned" / "Drivers" / "WPS.EXE", program);
        old_path_ = getenv("PATH");
        // The fake folder comes first, so its xdg-open is found before an installed one.
        setenv("PATH", ((folder_ / "bin").string() + ":" + old_path_).c_str(), 1);
        setenv("VCL_TEST_LOG", log_.c_str(), 1);
        ASSERT_EQ(dup2(STDERR_FILENO, kOurDescriptor), kOurDescriptor);  // without close-on-exec
    }
    void TearDown() override {
        close(kOurDescriptor);
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("VCL_TEST_LOG");
        fs::remove_all(folder_);
    }

    std::vector<std::string> LoggedLines() const {
        std::istringstream text(krltest::ReadText(log_));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        // Launched programs run at the same time and may log in any order, so both sides are
        // compared sorted.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    fs::path folder_;
    fs::path log_;
    std::string old_path_;
};

TEST_F(ShellLauncherTest, StartsProgramsAndOpensDocumentsAndAddresses) {
    const fs::path odd = folder_ / "a b;touch pwned";
    CShellLauncher launcher;
    {
        // The watch must exist before the first launch, because it only notices programs that
        // inherit its pipe as standard input.
        vcltest::CLaunchWatch watch;
        launcher.ShellOpen(DrivePath(folder_ / "Drivers" / "Setup.exe"));
        launcher.ShellOpen(DrivePath(odd / "Drivers" / "WPS.EXE"));
        // This document is never created, yet it is expected to reach xdg-open; a missing program,
        // in the next test, starts nothing.
        launcher.ShellOpen(DrivePath(folder_ / "Manual" / "discmenu_MN.PDF"));
        launcher.ShellOpen("https://www.example.com/a b");
        launcher.ShellOpen("http://www.example.com/");
        // The log is complete only after this wait.
        ASSERT_TRUE(watch.WaitAllEnded(std::chrono::seconds(10)));
    }
    // The 0 is the argument count, and "clean" means the test's extra descriptor did not reach the
    // program.
    std::vector<std::string> expected = {
        "program " + (folder_ / "Drivers" / "Setup.exe").string() + " 0 clean",
        "program " + (odd / "Drivers" / "WPS.EXE").string() + " 0 clean",
        "xdg-open " + (folder_ / "Manual" / "discmenu_MN.PDF").string(),
        "xdg-open https://www.example.com/a b",
        "xdg-open http://www.example.com/",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LoggedLines(), expected);
    EXPECT_FALSE(fs::exists(folder_ / "Drivers" / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    // Nothing started is our child: no zombie is left to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means the process has no children at all; with one still running, waitpid would have
    // answered 0.
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellLauncherTest, OpensNothingForTextThatIsNeitherPathNorAddress) {
    CShellLauncher launcher;
    {
        vcltest::CLaunchWatch watch;
        // In turn: another drive, a relative path, something that looks like an option, two
        // schemes other than http and https, and empty text.
        for (const char* text : {"D:\\Drivers\\Setup.exe", "Drivers\\Setup.exe", "-x",
                                 "file:///etc/passwd", "ftp://www.example.com/", ""})
            launcher.ShellOpen(text);
        launcher.ShellOpen(DrivePath(folder_ / "Drivers" / "Missing.exe"));
        // Waiting matters here too: a program started by mistake gets time to write its line,
        // which the check below then finds.
        ASSERT_TRUE(watch.WaitAllEnded(std::chrono::seconds(10)));
    }
    EXPECT_EQ(LoggedLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vcl
