// The real window under Xvfb, driven with xdotool and read with xprop: the window manager's
// hints, the caption, each click area starting its action (fake programs and a fake xdg-open log
// how they were started), a click elsewhere starting nothing, and the close area ending the
// program with exit code 0. Every wait is bounded; processes are stopped by their pid.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "discmenu_settings.h"
#include "peer_testing/child_process.h"
#include "peer_testing/wait_for_file.h"
#include "vcl_testing/display_programs.h"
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
        const fs::path output = folder_ / "discmenu.log";
        pid_ = vcltest::StartOnDisplay(DISCMENU_PROGRAM, xvfb_.Name(), folder_,
                                       {"PATH=" + path, "VCL_TEST_LOG=" + log_.string()}, output);
        ASSERT_GT(pid_, 0);
        // Found by its class: xdotool's name search does not read a caption outside Latin-1.
        window_ = vcltest::FindWindow(xvfb_.Name(), "--classname", "^discmenu$");
        ASSERT_FALSE(window_.empty()) << krltest::ReadText(output);
    }

    int Tool(std::vector<std::string> argv, std::string* output = nullptr) {
        return vcltest::RunOnDisplay(xvfb_.Name(), std::move(argv), output);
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
    EXPECT_EQ(vcltest::WaitForExit(pid_, kLimit), 0) << krltest::ReadText(folder_ / "discmenu.log");
    pid_ = -1;
    ASSERT_TRUE(watch.WaitAllEnded(kLimit));  // nothing the menu started is still running
    std::string all;
    for (const std::string& line : expected)
        all += line + "\n";
    EXPECT_EQ(krltest::ReadText(log_), all);  // the clicks outside started nothing
}

}  // namespace
}  // namespace discmenu
