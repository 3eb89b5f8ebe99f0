// Version helpers of the pairapi copy, which has all of them: the OS code and its name for
// configured versions, the code's cache, the system-directory test, the Wow64 look-ups and the
// build version of real files.
#include "runtime/version_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "win32/text.h"
#include "win32/version.h"

namespace {

// Checks the version helpers against settings placed in the environment and against files on disk.
// A changed variable is followed by KrlReloadVersionSettings, so that the new value is used. Tests
// that depend on the cached OS code run in a death-test child, which hands back its result as the
// exit code and leaves the parent's cache and environment alone. The build-version tests read a
// built probe library and several paths that have no record.
const std::string kProbePath = KRL_TEST_PROBE_DIR "/libruntime_probe_pairapi.so";

void ConfigureVersion(const char* winver) {
    setenv("KRL_WINVER", winver, 1);
    KrlReloadVersionSettings();
}

// GetOsCode caches its answer for the library's life, so each configured version is asked in a
// process of its own: the child reports the name on stderr and exits with the code.
struct OsCodeCase {
    const char* winver;
    int code;
    const char* name;
};

class OsCodeTable : public ::testing::TestWithParam<OsCodeCase> {};

[[noreturn]] void ReportOsCode(const char* winver) {
    ConfigureVersion(winver);
    // The brackets mark both ends of the name: without them a search for "Windows XP" would also
    // accept "Windows XP 64 Bit".
    std::fprintf(stderr, "[%s]\n", Utf16ToUtf8(GetOsName()).c_str());
    std::_Exit(GetOsCode());
}

TEST_P(OsCodeTable, AnswersTheCodeAndNameOfTheConfiguredVersion) {
    const OsCodeCase& row = GetParam();
    EXPECT_EXIT(ReportOsCode(row.winver), ::testing::ExitedWithCode(row.code),
                std::string("\\[") + row.name + "\\]");
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OsCodeTable,
    ::testing::Values(
        OsCodeCase{"4.0 9x", 2, "Windows 95"}, OsCodeCase{"4.10 9x", 3, "Windows 98"},
        OsCodeCase{"4.90 9x", 4, "Windows Me"}, OsCodeCase{"4.20 9x", 1, "Unknown OS"},
        OsCodeCase{"3.51 nt", 5, "Windows NT 4.0"}, OsCodeCase{"4.0 nt", 5, "Windows NT 4.0"},
        OsCodeCase{"5.0 nt", 6, "Windows 2000"},
        OsCodeCase{"5.2.3790 nt server", 6, "Windows 2000"}, OsCodeCase{"5.1 nt", 7, "Windows XP"},
        OsCodeCase{"5.1 nt noex", 7, "Windows XP"},
        OsCodeCase{"5.2 nt workstation", 8, "Windows XP 64 Bit"},
        OsCodeCase{"5.2 nt workstation noex", 1, "Unknown OS"},
        OsCodeCase{"5.2 nt dc", 1, "Unknown OS"}, OsCodeCase{"5.3 nt", 1, "Unknown OS"},
        OsCodeCase{"6.0 nt", 9, "Vista"}, OsCodeCase{"6.0 nt server", 9, "Vista"},
        OsCodeCase{"6.1.7601 nt", 9, "Vista"}, OsCodeCase{"7.0 nt", 10, "PostVista"},
        OsCodeCase{"10.0 nt", 10, "PostVista"}, OsCodeCase{"", 10, "PostVista"},
        OsCodeCase{"fail", 1, "Unknown OS"}));

[[noreturn]] void AskTwiceAcrossAChange() {
    ConfigureVersion("5.1 nt");
    const OsCode first = GetOsCode();
    ConfigureVersion("5.2 nt workstation");
    // Asked afresh, the second version would give 8 and make IsXp64 true; both answers must still
    // follow the first one, 7.
    std::_Exit(first == OsCode_WindowsXP && GetOsCode() == OsCode_WindowsXP && !IsXp64() ? 0 : 1);
}

TEST(OsCode, AsksTheSystemOnlyOnce) {
    EXPECT_EXIT(AskTwiceAcrossAChange(), ::testing::ExitedWithCode(0), "");
}

class SystemDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KRL_SYSTEM_DIRECTORY", "C:\\Windows\\system32", 1);
        KrlReloadVersionSettings();
    }
    // Later tests share this process, so the made-up directory must not stay in the settings.
    void TearDown() override {
        unsetenv("KRL_SYSTEM_DIRECTORY");
        KrlReloadVersionSettings();
    }
};

TEST_F(SystemDirectoryTest, ComparesTheDirectoryWithThePathsBeginningWithoutCase) {
    struct Row {
        const WCHAR* path;
        bool inside;
    };
    // The directory itself counts as inside, and letter case does not matter. "system3" is one
    // character too short, and the SysWOW64 and D: paths differ within the prefix.
    for (const Row& row :
         {Row{u"C:\\Windows\\system32\\drivers\\netfilter.sys", true},
          Row{u"c:\\WINDOWS\\SYSTEM32\\wscproto.dll", true}, Row{u"C:\\Windows\\system32", true},
          Row{u"C:\\Windows\\system3", false}, Row{u"C:\\Windows\\SysWOW64\\wscproto.dll", false},
          Row{u"D:\\Windows\\system32\\wscproto.dll", false}, Row{u"", false}}) {
        EXPECT_EQ(IsInSystemDirectory(row.path), row.inside) << Utf16ToUtf8(row.path);
    }
}

TEST_F(SystemDirectoryTest, UnreadableDirectoryContainsNothing) {
    // With "C:\" this makes 303 characters, more than the 260 of MAX_PATH. The path asked about
    // does begin with this text, so a comparison with the full directory would answer true.
    const std::string long_directory = "C:\\" + std::string(300, 'd');
    setenv("KRL_SYSTEM_DIRECTORY", long_directory.c_str(), 1);
    KrlReloadVersionSettings();
    EXPECT_FALSE(IsInSystemDirectory(Utf8ToUtf16(long_directory + "\\x.dll").c_str()));
}

TEST(Wow64Redirection, AbsentOnThisSystem) {
    // Points at itself, a non-null mark that shows whether the failed call wrote to it.
    PVOID old_value = &old_value;
    EXPECT_FALSE(DisableWow64Redirection(&old_value));
    EXPECT_EQ(old_value, &old_value);
    EXPECT_FALSE(RevertWow64Redirection(old_value));
}

struct CBuildVersion {
    // Negative marks cannot be mistaken for version numbers, so Untouched can tell whether a
    // failed read stored even one part.
    int major = -7, minor = -7, build = -7, revision = -7;

    bool Read(const std::string& path) {
        return GetFileBuildVersion(Utf8ToUtf16(path).c_str(), &major, &minor, &build, &revision);
    }
    bool IsPackageVersion() const {
        return major == KRL_TEST_VERSION_MAJOR && minor == KRL_TEST_VERSION_MINOR &&
               build == KRL_TEST_VERSION_BUILD && revision == KRL_TEST_VERSION_REVISION;
    }
    bool Untouched() const { return major == -7 && minor == -7 && build == -7 && revision == -7; }
};

TEST(FileBuildVersion, ReadsTheRecordOfABuiltLibrary) {
    CBuildVersion version;
    ASSERT_TRUE(version.Read(kProbePath));
    EXPECT_TRUE(version.IsPackageVersion())
        << version.major << "." << version.minor << "." << version.build << "." << version.revision;
}

TEST(FileBuildVersion, FilesWithoutARecordLeaveTheValuesUntouched) {
    const std::string directory = ::testing::TempDir();
    const std::string text_file = directory + "/runtime_no_record.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is read.
    std::ofstream(text_file) << "no version record here\n";
    const std::string empty_file = directory + "/runtime_empty.so";
    // Braces are needed: with parentheses this would declare a stream named empty_file instead of
    // creating the file.
    std::ofstream{empty_file};
    for (const std::string& path :
         {directory + "/runtime_missing.so", text_file, empty_file, directory}) {
        // Fresh for each path, so values left by one read cannot affect the check of the next.
        CBuildVersion version;
        EXPECT_FALSE(version.Read(path)) << path;
        EXPECT_TRUE(version.Untouched()) << path;
    }
    std::remove(text_file.c_str());
    std::remove(empty_file.c_str());
}

// On XP x64, a file in the system directory is read with the redirection switched off where it
// can be; without Wow64 it is read all the same.
[[noreturn]] void ReadInSystemDirectoryOnXp64() {
    ConfigureVersion("5.2 nt workstation");
    setenv("KRL_SYSTEM_DIRECTORY", KRL_TEST_PROBE_DIR, 1);
    // The reload inside ConfigureVersion came before the directory was set, so a second one is
    // needed.
    KrlReloadVersionSettings();
    CBuildVersion version;
    // The first two conditions prove that the child really is in the XP x64 system-directory case;
    // without them a successful read could have come by the ordinary way.
    const bool read = IsXp64() && IsInSystemDirectory(Utf8ToUtf16(kProbePath).c_str()) &&
                      version.Read(kProbePath) && version.IsPackageVersion();
    std::_Exit(read ? 0 : 1);
}

TEST(FileBuildVersion, ReadsWithRedirectionUntouchedWhereWow64IsAbsent) {
    EXPECT_EXIT(ReadInSystemDirectoryOnXp64(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
