#include "vn_program_folder.h"

#include <array>

#include "win32/module.h"

std::u16string VnProgramFolder() {
    std::array<WCHAR, 4096> path{};
    DWORD length = GetModuleFileNameW(nullptr, path.data(), path.size());
    std::u16string program(path.data(), length);
    // Module paths are Linux paths here; a Windows one ends its folder at a backslash.
    size_t end = program.find_last_of(u"/\\");
    return end == std::u16string::npos ? program : program.substr(0, end);
}

std::u16string VnInFolder(const std::u16string& file) {
    return VnProgramFolder() + u"/" + file;
}
