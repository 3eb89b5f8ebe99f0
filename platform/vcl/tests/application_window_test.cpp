// The application object under Xvfb with a probe form: an exception escaping a click handler is
// shown in the standard message box under the application's title, the loop goes on, and
// closing the form ends the program with exit code 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "peer_testing/child_process.h"
#include "vcl_testing/display_programs.h"
#include "vcl_testing/xvfb_display.h"

namespace vcl {
namespace {

namespace fs = std::filesystem;

constexpr auto kLimit = std::chrono::seconds(10);

void Click(const std::string& display, const std::string& window, int x, int y) {
    ASSERT_EQ(vcltest::RunOnDisplay(display, {"xdotool", "mousemove", "--window", window,
                                              std::to_string(x), std::to_string(y), "click", "1"}),
              0);
}

TEST(ApplicationWindow, AnEscapedExceptionIsShownAndTheLoopGoesOn) {
    vcltest::CXvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.Started());
    const fs::path folder = fs::temp_directory_path() / ("vcl_gui_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path log = folder / "probe.log";
    const pid_t pid = vcltest::StartOnDisplay(VCL_WINDOW_PROBE, xvfb.Name(), folder, {}, log);
    ASSERT_GT(pid, 0);
    const std::string form = vcltest::FindWindow(xvfb.Name(), "--classname", "^vcl_window_probe$");
    EXPECT_FALSE(form.empty());
    Click(xvfb.Name(), form, 50, 50);  // the half that throws
    const std::string box = vcltest::FindWindow(xvfb.Name(), "--name", "^Probe$");
    EXPECT_FALSE(box.empty());
    std::string type;
    vcltest::RunOnDisplay(xvfb.Name(), {"xprop", "-id", box, "_NET_WM_WINDOW_TYPE"}, &type);
    EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << type;
    std::string geometry;
    vcltest::RunOnDisplay(xvfb.Name(), {"xdotool", "getwindowgeometry", box}, &geometry);
    const size_t size_at = geometry.find("Geometry: ");
    ASSERT_NE(size_at, std::string::npos) << geometry;
    const int width = std::stoi(geometry.substr(size_at + 10));
    const int height = std::stoi(geometry.substr(geometry.find('x', size_at) + 1));
    Click(xvfb.Name(), box, width / 2, height - 20);  // its OK button, along its bottom
    Click(xvfb.Name(), form, 150, 50);                // the half that closes, once the box went
    const int exit_code = vcltest::WaitForExit(pid, kLimit);
    if (exit_code < 0)
        krltest::StopProcess(pid);
    EXPECT_EQ(exit_code, 0) << krltest::ReadText(log);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vcl
