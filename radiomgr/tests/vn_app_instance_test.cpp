// The single instance across processes: a later start finds the running one's sheet (and only a
// sheet of this program) and shows it; starts at the same moment leave exactly one running.
// Children are this program in a helper mode (below), so that they are "this program".
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "driver/test_hooks.h"
#include "vn_app_fixture.h"
#include "vn_app_prop_sheet.h"
#include "vn_app_runner.h"
#include "vn_child.h"
#include "vn_second_start.h"
#include "window_testing/headless_fixture.h"
#include "window_testing/x_session.h"

namespace {

using vn_testing::Child;
using vn_testing::ReadTrace;
using window_testing::RunUiUntil;

// ---- Helper modes of the children ----

// Waits for a byte, claims the instance, writes '1' (claimed) or '0', then holds until its input
// ends.
int Claim() {
    char go = 0;
    if (read(STDIN_FILENO, &go, 1) != 1) {
        return 2;
    }
    VnApp app(vn_testing::TestLibraries());
    const char claimed = app.ClaimSingleInstance() ? '1' : '0';
    if (write(STDOUT_FILENO, &claimed, 1) != 1) {
        return 2;
    }
    while (read(STDIN_FILENO, &go, 1) == 1) {
    }
    return 0;
}

class Instance : public vn_testing::AppFixture {
protected:
    static VnAppPropSheet& Sheet() { return *static_cast<VnAppPropSheet*>(AfxGetMainWnd()); }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST_F(Instance, ALaterStartShowsTheRunningSheetOfThisProgramOnly) {
    VnApp app(vn_testing::TestLibraries());
    const std::string program = vn_testing::ThisProgram();
    const std::string other_program = vn_testing::Environment::Folder() + "/other-program";
    std::filesystem::copy_file(program, other_program);
    std::filesystem::permissions(other_program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            // Hidden, as after the close box with the tray icon enabled.
            Sheet().SetWindowShowState(0);
            ASSERT_FALSE(Sheet().IsWindowVisible());

            // Another program's window of the same title is no instance of this one.
            Child other(other_program, {vn_testing::kSecondStart});
            ASSERT_TRUE(other.Started());
            EXPECT_EQ(other.Wait(), 0);
            EXPECT_EQ(Count(ReadTrace(), "VnApp instance found. Launch App"), 0u);

            // A start with -nogui ends silently.
            Child silent(program, {vn_testing::kSecondStart, "-nogui"});
            EXPECT_EQ(silent.Wait(), 0);
            std::string trace = ReadTrace();
            EXPECT_EQ(Count(trace, "VnApp::InitInstance() VnApp instance already running\n"), 2u);
            EXPECT_EQ(Count(trace, "Finding existing VnApp instance"), 1u) << "the other program";

            Child later(program, {vn_testing::kSecondStart});
            EXPECT_EQ(later.Wait(), 0);
            EXPECT_EQ(Count(ReadTrace(), "VnApp instance found. Launch App"), 1u);
            ASSERT_TRUE(RunUiUntil([] { return Sheet().IsWindowVisible() != FALSE; }, 10000));
            EXPECT_EQ(Sheet().GetWindowShowState(), 1);
            EXPECT_NE(ReadTrace().find("VnAppPropSheet::OnTrayLaunchApp Launching VnApp\n"),
                      std::string::npos);
        }}));
    app.ExitInstance();
}

TEST_F(Instance, StartsAtTheSameMomentLeaveExactlyOneRunning) {
    constexpr int kStarts = 4;
    std::vector<std::unique_ptr<Child>> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(std::make_unique<Child>(vn_testing::ThisProgram(),
                                                 std::vector<std::string>{"--vn-claim"}));
        ASSERT_TRUE(starts.back()->Started());
    }
    for (auto& start : starts) {
        ASSERT_TRUE(start->Send('g'));
    }
    int claimed = 0;
    for (auto& start : starts) {
        const char result = start->Read();
        ASSERT_TRUE(result == '0' || result == '1') << "no answer";
        claimed += result == '1' ? 1 : 0;
    }
    EXPECT_EQ(claimed, 1);
    {
        VnApp app(vn_testing::TestLibraries());
        EXPECT_FALSE(app.ClaimSingleInstance()) << "the running one holds it";
    }
    for (auto& start : starts) {
        start->CloseInput();
        EXPECT_EQ(start->Wait(), 0);
    }
    VnApp app(vn_testing::TestLibraries());
    EXPECT_TRUE(app.ClaimSingleInstance()) << "free once the holder has ended";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == vn_testing::kSecondStart) {
        return vn_testing::SecondStart(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "--vn-claim") {
        return Claim();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
