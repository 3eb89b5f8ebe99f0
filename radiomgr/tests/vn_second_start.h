// A later start of the utility in a child process: a test program that is "this program" runs
// it from its main with "--vn-second-start" followed by the utility's command line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "vn_app_runner.h"

namespace vn_testing {

inline constexpr char kSecondStart[] = "--vn-second-start";

// Runs the start-up on the headless back end; 0 when it stopped as a second instance.
inline int SecondStart(int argc, char** argv) {
    KrlHeadless().idle_limit = std::chrono::milliseconds(5000);
    VnApp app(TestLibraries());
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    // Main runs InitInstance, and with it the sheet were this the first instance.
    const int code = CWinApp::Main(static_cast<int>(arguments.size()), arguments.data());
    return code == 0 && app.m_pMainWnd == nullptr &&
                   ReadTrace().find("already running") != std::string::npos
               ? 0
               : 2;
}

}  // namespace vn_testing
