// Drive paths ("C:\dir\name") at the Linux edge. The Linux file system is the one drive C
// (number 2): the current directory "/media/disc/menu" is directory "\media\disc\menu" of drive
// C, and "C:\media\disc\menu\Drivers\Setup.exe" is the Linux path
// "/media/disc/menu/Drivers/Setup.exe" (each "\" becomes "/"). Names keep their bytes (UTF-8 in
// file names). A Linux name holding a "\" has no drive form, since its way back would differ.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vcl {

constexpr int kLinuxDrive = 2;  // "C"

// A drive (0 is "A") and that drive's current directory with its leading "\" ("\" at the root).
struct TDriveDirectory {
    int drive = 0;
    std::string directory;

    bool operator==(const TDriveDirectory&) const = default;
};

// An absolute Linux directory in drive form; none for a relative one or one holding "\".
std::optional<TDriveDirectory> LinuxToDriveDirectory(std::string_view linux_directory);
// The process's current directory in drive form; none when it cannot be read or has none.
std::optional<TDriveDirectory> GetCurrentDriveDirectory();
// A path "C:\..." (drive letter in either case) as a Linux path; none for another drive or text
// that is not a drive path.
std::optional<std::string> DrivePathToLinux(std::string_view drive_path);

}  // namespace vcl
