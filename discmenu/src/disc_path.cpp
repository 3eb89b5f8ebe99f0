/*
 * Builds a drive-form path in two steps, neither of which doubles the backslash at the joint:
 * drive 3 with "\" gives "D:\", then "D:\Drivers\Setup.exe".
 */
#include "disc_path.h"

namespace discmenu {

std::string FormCurrentDirectory(const vcl::TDriveDirectory& current) {
    std::string text(1, static_cast<char>('A' + current.drive));
    text += ":\\";
    const std::string& directory = current.directory;
    text += directory.starts_with('\\') ? directory.substr(1) : directory;
    return text;
}

std::string AppendDiscPath(const std::string& directory, const DiscPath& path) {
    return directory + (directory.ends_with('\\') ? path.without_backslash : path.with_backslash);
}

}  // namespace discmenu
