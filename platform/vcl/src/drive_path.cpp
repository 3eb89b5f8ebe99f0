/*
 * Translates paths between the two forms by swapping separators and adding or dropping the drive;
 * nothing here checks that a path exists.
 */
#include "vcl/drive_path.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vcl {

std::optional<TDriveDirectory> LinuxToDriveDirectory(std::string_view linux_directory) {
    if (!linux_directory.starts_with('/') || linux_directory.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string directory(linux_directory);
    std::replace(directory.begin(), directory.end(), '/', '\\');
    return TDriveDirectory{kLinuxDrive, std::move(directory)};
}

std::optional<TDriveDirectory> GetCurrentDriveDirectory() {
    // With a null buffer getcwd allocates the result itself, hence the free deleter.
    const std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
    if (current == nullptr)
        return std::nullopt;
    return LinuxToDriveDirectory(current.get());
}

std::optional<std::string> DrivePathToLinux(std::string_view drive_path) {
    const char letter = static_cast<char>('A' + kLinuxDrive);
    // The size test guards the three reads. Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43).
    if (drive_path.size() < 3 || (drive_path[0] & ~0x20) != letter || drive_path[1] != ':' ||
        drive_path[2] != '\\')
        return std::nullopt;
    // Drops only the letter and colon: "C:\a\b" leaves "\a\b", which becomes "/a/b".
    std::string path(drive_path.substr(2));
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace vcl
