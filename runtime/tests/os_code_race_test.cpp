// GetOsCode's first callers arrive together: none may see "unknown" while another computes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/version_helpers.h"
#include "win32/version.h"

namespace {

// In a process of its own (a new module-wide cache): eight threads ask at the same moment.
void AskTogetherAndExit() {
    setenv("KRL_WINVER", "5.1 nt", 1);
    KrlReloadVersionSettings();
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++ready;
            while (ready < kThreads) {
            }
            if (GetOsCode() != OsCode_WindowsXP) {
                wrong = true;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::_Exit(wrong ? 1 : 0);
}

TEST(OsCodeRace, FirstCallersAllGetTheComputedCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int round = 0; round < 20; ++round) {
        EXPECT_EXIT(AskTogetherAndExit(), ::testing::ExitedWithCode(0), "") << "round " << round;
    }
}

}  // namespace
