// The program's folder, where the utility proposes the profile files it imports and exports.
#pragma once

#include <string>

// The folder of the program file, without a trailing separator.
std::u16string VnProgramFolder();
// `file` in the program's folder.
std::u16string VnInFolder(const std::u16string& file);
