/*
 * Checks the forming of paths against fixed tables. The first test gives drive directories
 * directly; the second starts from Linux directories, converts them with the vcl functions and
 * brings the finished path back to Linux form.
 */
#include "disc_path.h"

#include <gtest/gtest.h>

namespace discmenu {
namespace {

constexpr DiscPath kSetup{"\\Drivers\\Setup.exe", "Drivers\\Setup.exe"};

TEST(DiscPath, CurrentDirectoryWithTheRelativePath) {
    struct Case {
        vcl::TDriveDirectory current;
        const char* directory;
        const char* path;
    };
    // Drives 0, 3 and 25 pin the letters A, D and Z, and the directories cover both the root and a
    // trailing backslash.
    const Case cases[] = {
        {{3, "\\"}, "D:\\", "D:\\Drivers\\Setup.exe"},  // the disc's root
        {{3, "\\menu"}, "D:\\menu", "D:\\menu\\Drivers\\Setup.exe"},
        {{3, "\\menu\\sub"}, "D:\\menu\\sub", "D:\\menu\\sub\\Drivers\\Setup.exe"},
        {{0, "\\"}, "A:\\", "A:\\Drivers\\Setup.exe"},
        {{25, "\\x"}, "Z:\\x", "Z:\\x\\Drivers\\Setup.exe"},
        {{3, "\\menu\\"}, "D:\\menu\\", "D:\\menu\\Drivers\\Setup.exe"},  // no doubled "\"
    };
    for (const Case& c : cases) {
        const std::string directory = FormCurrentDirectory(c.current);
        EXPECT_EQ(directory, c.directory);
        // Takes the directory just formed, not the expected one, so the two steps are tested as
        // the form chains them.
        EXPECT_EQ(AppendDiscPath(directory, kSetup), c.path);
    }
}

// The whole road on Linux: the current directory in drive form, the path formed, the Linux path.
TEST(DiscPath, LinuxCurrentDirectoryThereAndBack) {
    struct Case {
        const char* linux_directory;
        const char* formed;
        const char* linux_path;
    };
    // From "/" the directory becomes "C:\", which takes the path without its leading backslash;
    // the last case shows that blanks pass unchanged.
    const Case cases[] = {
        {"/", "C:\\Drivers\\Setup.exe", "/Drivers/Setup.exe"},
        {"/media/disc", "C:\\media\\disc\\Drivers\\Setup.exe", "/media/disc/Drivers/Setup.exe"},
        {"/media/my disc/menu", "C:\\media\\my disc\\menu\\Drivers\\Setup.exe",
         "/media/my disc/menu/Drivers/Setup.exe"},
    };
    for (const Case& c : cases) {
        const auto current = vcl::LinuxToDriveDirectory(c.linux_directory);
        // Must be an ASSERT, since the optional is dereferenced next.
        ASSERT_TRUE(current) << c.linux_directory;
        const std::string formed = AppendDiscPath(FormCurrentDirectory(*current), kSetup);
        EXPECT_EQ(formed, c.formed);
        EXPECT_EQ(vcl::DrivePathToLinux(formed), c.linux_path);
    }
}

}  // namespace
}  // namespace discmenu
