// Test support for real windows: an X server of the test's own (Xvfb, display chosen by the
// server), a tray host, the X tools the tests drive windows with, and screenshots kept under the
// build folder. Every wait is bounded and every process is stopped by its pid.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace window_testing {

struct ToolResult {
    int exit_code = -1;  // -1 when the tool did not end in time (it is then killed)
    std::string output;  // its standard output
};

// Runs a program (found on PATH) and waits for it, at most `timeout_ms`.
ToolResult RunTool(const std::vector<std::string>& arguments, int timeout_ms = 10000);

// An RGB pixel of a screenshot.
struct Pixel {
    int r, g, b;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    const Pixel& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

class XSession {
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();  // stops the tray host and the server

    // Starts Xvfb with -displayfd and sets DISPLAY; false with `error` set when it cannot.
    bool Start(std::string& error);
    bool StartTrayHost();
    void StopTrayHost();
    // The tray host's top-level window (0 when it has none yet).
    unsigned long TrayHostWindow() const;

    // The screen as the named artefact "<KRL_GUI_ARTIFACTS or build>/gui-artifacts/<name>.png",
    // read back for pixel checks; empty on failure.
    Screenshot TakeScreenshot(const std::string& name) const;
    // The first pixel (in rows from the top) that `wanted` accepts, in screenshots named `name`
    // taken until one shows it, for at most `timeout_ms`; false when none did.
    bool FindOnScreen(const std::string& name, const std::function<bool(const Pixel&)>& wanted,
                      int& x, int& y, int timeout_ms = 30000) const;

    // The first window whose title matches `title` (xdotool search --sync, bounded); 0 if none.
    static unsigned long FindWindow(const std::string& title, int timeout_ms = 10000);
    // A property of a window as xprop prints it ("WM_NAME(UTF8_STRING) = ...").
    static std::string Property(unsigned long window, const std::string& name);
    // Whether the window is mapped (xwininfo), waiting up to `timeout_ms` for `mapped`.
    static bool WaitMapped(unsigned long window, bool mapped, int timeout_ms = 10000);
    // Whether a popup menu (a viewable top-level window of the type
    // _NET_WM_WINDOW_TYPE_POPUP_MENU) is on the screen, waiting up to `timeout_ms` for `shown`.
    static bool WaitPopupMenu(bool shown, int timeout_ms = 30000);
    // Focuses the window and types the keys (xdotool key syntax, e.g. "ctrl+Tab").
    static bool Keys(unsigned long window, const std::vector<std::string>& keys);

private:
    pid_t server_ = 0;
    pid_t tray_ = 0;
    std::string display_;
};

}  // namespace window_testing

namespace window_testing {

// Runs the layer's loop on this (the user-interface) thread until `done` holds or `timeout_ms`
// pass; false on the timeout.
template <class Done>
bool RunUiUntil(Done done, int timeout_ms = 30000);

// On a thread driving the test (not the user-interface one): waits until `done` holds, which
// another thread makes true, or `timeout_ms` pass; false on the timeout.
template <class Done>
bool WaitUntil(Done done, int timeout_ms = 30000);

}  // namespace window_testing

#include "window/user.h"

#include <chrono>
#include <thread>

template <class Done>
bool window_testing::RunUiUntil(Done done, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    MSG message;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        } else {
            WaitMessage();
        }
    }
    return true;
}

template <class Done>
bool window_testing::WaitUntil(Done done, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
