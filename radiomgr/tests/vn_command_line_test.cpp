// The command line (the switch that starts the utility hidden) and the trace routine (its
// prefix, its cut, its outputs and its file).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>

#include "driver/test_hooks.h"
#include "vn_app_prop_sheet.h"
#include "vn_app_runner.h"
#include "vn_command_line_info.h"
#include "window_testing/headless_fixture.h"

namespace {

using vn_testing::ReadTrace;

// Drives the application from its command line to its trace output. Some tests run the whole
// program through CWinApp::Main, or only InitInstance, with settings prepared in the registry, and
// then compare the window, the registry and the trace with what each case expects. Others call the
// parameter parser or the trace routine directly. The helpers use a negative number for a missing
// registry value, and the trace file is shared, so tests that need a clean one remove it first.
constexpr char16_t kSettings[] = u"SOFTWARE\\Veltrix\\Tqz\\Settings\\";

// Used in place of the real loader to make InitInstance fail after it has written one known trace
// line.
Clientcore* NoClientcore(uint32_t, void*) {
    return nullptr;
}

// -1 when the value is missing.
int64_t ReadDword(HKEY root, const std::u16string& path, const std::u16string& name) {
    WgRegKey key;
    DWORD value = 0;
    // Widened to 64 bits, so that -1 cannot be mistaken for a stored DWORD of 0xFFFFFFFF.
    return key.OpenKeyForQueryOnly(root, path) && key.GetValue(name, &value) ? int64_t{value} : -1;
}

void SetOrDelete(HKEY root, const std::u16string& path, const std::u16string& name, int64_t value) {
    WgRegKey key;
    ASSERT_TRUE(key.CreateKey(root, path));
    // A negative value asks for the value to be absent, the counterpart of what ReadDword returns.
    if (value < 0) {
        key.DeleteValue(name);
    } else {
        key.SetValue(name, static_cast<DWORD>(value));
    }
}

// The length of the trace prefix "H:MM:SS.mmm [    TTTT] " at the start of `line`, 0 when
// there is none.
size_t TracePrefix(const std::string& line) {
    // The position shared by both lambdas; at the end it is the prefix length. "9:05:07.123 [
    // 1A2B] " gives 11 for the time, 12 for the space, brackets and eight columns after it make 23
    // in all; a two-digit hour makes it 24.
    size_t at = 0;
    const auto digits = [&](size_t least, size_t most) {
        size_t count = 0;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) &&
               count < most) {
            ++at;
            ++count;
        }
        return count >= least;
    };
    const auto literal = [&](char c) {
        // Moves on even when the character differs; that has no effect, since the function returns
        // 0 at the first mismatch.
        return at < line.size() && line[at++] == c;
    };
    if (!digits(1, 2) || !literal(':') || !digits(2, 2) || !literal(':') || !digits(2, 2) ||
        !literal('.') || !digits(3, 3) || !literal(' ') || !literal('[')) {
        return 0;
    }
    // The thread number fills exactly eight columns, padded with spaces.
    for (int i = 0; i < 8; ++i, ++at) {
        if (at >= line.size() || !(line[at] == ' ' || std::isxdigit(line[at]))) {
            return 0;
        }
    }
    return literal(']') && literal(' ') ? at : 0;
}

class CommandLine : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        vn_testing::TraceToFile();
        // Stopped on both sides of a test, so that no driver runs on from one test into the next.
        driver::test::Stop();
    }
    void TearDown() override {
        Headless::TearDown();
        driver::test::Stop();
    }
};

// The second argument marks a flag, the third the last parameter. "Profile" waits for a value and
// takes "home"; "stray" and "other" follow no waiting flag and are dropped; "nogui" comes last
// with nothing after it and gets TRUE.
TEST(CommandLineInfo, FlagsAreUpperCasedAndTakeTheNextParameter) {
    VnCommandLineInfo info;
    info.ParseParam(u"stray", FALSE, FALSE);
    info.ParseParam(u"Profile", TRUE, FALSE);
    info.ParseParam(u"home", FALSE, FALSE);
    info.ParseParam(u"other", FALSE, FALSE);
    info.ParseParam(u"nogui", TRUE, TRUE);
    CString value;
    ASSERT_TRUE(info.Lookup(u"PROFILE", value));
    EXPECT_EQ(value, u"HOME");
    ASSERT_TRUE(info.Lookup(u"NOGUI", value));
    EXPECT_EQ(value, u"TRUE");
    EXPECT_FALSE(info.Lookup(u"STRAY", value));
    EXPECT_FALSE(info.Lookup(u"OTHER", value));
    EXPECT_FALSE(info.Lookup(u"nogui", value)) << "looked up upper-cased";
}

TEST_F(CommandLine, TheSwitchStartsHiddenAndEnablesTheTrayIconOnlyWhenUnset) {
    struct Case {
        std::vector<std::string> arguments;
        int64_t show_tray_before;
        int64_t limit_tray;
        bool shown;
        int64_t show_tray_after;
    };
    // The switch writes ShowTray as 1 only where the value is missing, so the stored 0 of the
    // third case stays. A word after the switch does not stop it from hiding the window. The last
    // case hides the window through the registry limit alone and leaves ShowTray missing.
    const Case cases[] = {
        {{}, -1, -1, true, -1},
        {{"-nogui"}, -1, -1, false, 1},
        {{"/NOGUI"}, 0, -1, false, 0},
        {{"-NoGui"}, -1, -1, false, 1},
        {{"-nogui", "extra"}, 1, -1, false, 1},
        {{}, -1, 1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments[0]);
        SetOrDelete(HKEY_LOCAL_MACHINE, kSettings, u"ShowTray", c.show_tray_before);
        SetOrDelete(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"LimitTrayFunctionalities", c.limit_tray);
        VnApp app(vn_testing::TestLibraries());
        // Starts as the opposite of the expected result, so the case fails if the idle step never
        // runs.
        bool shown = !c.shown;
        int tray_enabled = -1;
        // Queued before Main, which returns only after this step has posted WM_CLOSE to the main
        // window.
        Ui().AddIdleStep([&] {
            auto* sheet = static_cast<VnAppPropSheet*>(app.m_pMainWnd);
            ASSERT_NE(sheet, nullptr);
            shown = sheet->IsWindowVisible() != FALSE;
            tray_enabled = sheet->IsTrayIconEnabled();
            sheet->PostMessage(WM_CLOSE);
        });
        std::vector<std::string> words{"radiomgr"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        // These pointers lead into the strings of words, which must not change or go away until
        // Main returns.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        EXPECT_EQ(CWinApp::Main(static_cast<int>(argv.size()), argv.data()), 0);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(app.ShowAtStart(), c.shown);
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettings, u"ShowTray"), c.show_tray_after);
        // Only a stored 0 turns the icon off; a missing value counts as enabled.
        EXPECT_EQ(tray_enabled, c.show_tray_after == 0 ? 0 : 1);
    }
    // Read after the loop: the first text comes from the cases with the switch, the second from
    // the case with the registry limit.
    const std::string trace = ReadTrace();
    EXPECT_NE(trace.find("VnApp::InitInstance() GUI disabled by parameter passed\n"),
              std::string::npos);
    EXPECT_NE(trace.find("VnApp::InitInstance() GUI disabled from GetInstallOption()\n"),
              std::string::npos);
}

TEST_F(CommandLine, TraceLinesCarryTimeAndThreadAndAreCutToTheirBuffer) {
    // Removed so that the file begins with this test's first line, whose prefix is looked for at
    // position 0.
    std::filesystem::remove(vn_testing::TraceFile());
    VnSetTraceOutputs(true, false);
    // The percent sign in the argument must come out as it is: inserted text is not formatted a
    // second time.
    VnTraceLine(u"rate %s\n", u"100%d");
    VnTraceLine(u"%s", std::u16string(2000, u'a').c_str());
    VnSetTraceOutputs(false, false);
    VnTraceLine(u"not written\n");

    const std::string trace = ReadTrace();
    const size_t first = TracePrefix(trace);
    ASSERT_NE(first, 0u) << trace.substr(0, 80);
    // Start of the second line, just after the first line break.
    const size_t second = trace.find('\n') + 1;
    EXPECT_EQ(trace.substr(first, second - first), "rate 100%d\n");
    const std::string cut = trace.substr(second);
    const size_t cut_prefix = TracePrefix(cut);
    ASSERT_NE(cut_prefix, 0u);
    // The prefix counts towards the 1023 units: after a prefix of 23, 1000 letters remain, and the
    // mark and line break follow.
    EXPECT_EQ(cut.substr(cut_prefix), std::string(1023 - cut_prefix, 'a') + " ...\n")
        << "the buffer's 1023 units and the cut mark";
    EXPECT_EQ(trace.find("not written"), std::string::npos);

    struct stat status {};
    ASSERT_EQ(stat(vn_testing::TraceFile().c_str(), &status), 0);
    // The file may be read and written by its owner alone, and its folder is likewise closed to
    // others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string folder =
        vn_testing::TraceFile().substr(0, vn_testing::TraceFile().rfind('/'));
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A link in the trace file's place is not followed: the line is dropped.
    const std::string target = vn_testing::Environment::Folder() + "/elsewhere";
    std::filesystem::remove(vn_testing::TraceFile());
    // The target does not exist, so a trace routine that followed the link would create it, and
    // the check below would find it.
    std::filesystem::create_symlink(target, vn_testing::TraceFile());
    VnSetTraceOutputs(true, false);
    VnTraceLine(u"through a link\n");
    VnSetTraceOutputs(false, false);
    EXPECT_FALSE(std::filesystem::exists(target));
    std::filesystem::remove(vn_testing::TraceFile());
}

TEST_F(CommandLine, DebugModeChoosesTheOutput) {
    struct Case {
        DWORD mode;
        bool file, console;
    };
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
        SCOPED_TRACE(c.mode);
        vn_testing::SetDword(HKEY_LOCAL_MACHINE, kSettings, u"DebugMode", c.mode);
        // Removed for each mode, or the line that mode 1 wrote would still be found under modes 2
        // and 3.
        std::filesystem::remove(vn_testing::TraceFile());
        VnAppLibraries libraries = vn_testing::TestLibraries();
        libraries.load_clientcore = NoClientcore;
        VnApp app(libraries);
        // Capturing starts before InitInstance, as the line is written during that call.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(app.InitInstance());
        const std::string console = testing::internal::GetCapturedStdout();
        const std::string line = "VnApp::InitInstance() Load clientcore failed\n";
        EXPECT_EQ(ReadTrace().find(line) != std::string::npos, c.file);
        EXPECT_EQ(console.find(line) != std::string::npos, c.console);
    }
}

}  // namespace
