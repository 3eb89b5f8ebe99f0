// The paths the menu opens: the current directory in drive form ("D:\menu", "D:\" at a drive's
// root) with the disc's relative path appended.
#pragma once

#include <string>

#include "vcl/drive_path.h"

namespace discmenu {

// A relative path in both forms: with a leading "\" and without.
struct DiscPath {
    const char* with_backslash;
    const char* without_backslash;
};

// The drive's letter, ":\", then the drive's current directory without its leading "\".
std::string FormCurrentDirectory(const vcl::TDriveDirectory& current);
// The path appended with its leading "\" unless the directory already ends with one.
std::string AppendDiscPath(const std::string& directory, const DiscPath& path);

}  // namespace discmenu
