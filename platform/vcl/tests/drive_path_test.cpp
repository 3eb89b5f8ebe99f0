/*
 * Checks the conversion between Linux paths and drive paths in both directions, and the current
 * directory in drive form. Two tests run tables of inputs, where nullopt stands for a path that
 * has no counterpart. The third moves the whole process into a temporary folder and back, so it
 * must not overlap with code that relies on the current directory.
 */
#include "vcl/drive_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace vcl {
namespace {

TEST(DrivePath, LinuxDirectoriesInDriveForm) {
    struct Case {
        const char* linux_directory;
        std::optional<TDriveDirectory> expected;
    };
    // Bytes outside ASCII pass through unchanged; only the separators differ.
    const Case cases[] = {
        {"/", TDriveDirectory{2, "\\"}},
        {"/media/disc", TDriveDirectory{2, "\\media\\disc"}},
        {"/media/Disc \xC3\xA9t\xC3\xA9", TDriveDirectory{2, "\\media\\Disc \xC3\xA9t\xC3\xA9"}},
        {"media/disc", std::nullopt},   // relative
        {"", std::nullopt},             // none
        {"/media/a\\b", std::nullopt},  // its way back would name /media/a/b
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxToDriveDirectory(c.linux_directory), c.expected) << c.linux_directory;
}

TEST(DrivePath, DrivePathsAsLinuxPaths) {
    struct Case {
        const char* drive_path;
        std::optional<std::string> expected;
    };
    // The drive letter counts in either case, and a backslash must follow the colon: "C:Drivers"
    // and "C:" have no Linux path.
    const Case cases[] = {
        {"C:\\", "/"},
        {"C:\\Drivers\\Setup.exe", "/Drivers/Setup.exe"},
        {"c:\\media\\disc\\Acrobat Reader\\setup.exe", "/media/disc/Acrobat Reader/setup.exe"},
        {"D:\\Drivers\\Setup.exe", std::nullopt},  // no drive D here
        {"C:Drivers", std::nullopt},
        {"C:", std::nullopt},
        {"Drivers\\Setup.exe", std::nullopt},
        {"https://www.example.com/", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrivePathToLinux(c.drive_path), c.expected) << c.drive_path;
}

TEST(DrivePath, CurrentDirectoryFollowsTheProcess) {
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vcl_cwd_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    const std::optional<TDriveDirectory> current = GetCurrentDriveDirectory();
    // The old directory comes back before any check, because a failing ASSERT leaves the test at
    // once.
    std::filesystem::current_path(before);
    std::filesystem::remove(folder);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->drive, kLinuxDrive);
    std::string back = current->directory;
    // Turns "\tmp\x" back into "/tmp/x" for the comparison.
    for (char& c : back)
        c = c == '\\' ? '/' : c;
    EXPECT_EQ(back, folder.string());
}

}  // namespace
}  // namespace vcl
