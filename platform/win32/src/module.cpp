// GetModuleFileNameW: the file of the loaded object that contains an address.
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "win32/errors.h"
#include "win32/module.h"
#include "win32/text.h"

namespace {

std::optional<std::string> ProgramPath() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return std::nullopt;
    }
    path.resize(static_cast<size_t>(length));
    return path;
}

struct Search {
    uintptr_t address;
    std::optional<std::string> name;  // set when found; empty for the program itself
    uintptr_t image_start = 0;        // start of the found object's first loaded segment
};

// The file mapped at an address, from /proc/self/maps ("start-end perms offset dev inode path").
std::optional<std::string> MappedFilePath(uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        int path_at = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &path_at) < 2 ||
            path_at <= 0) {
            continue;
        }
        if (address >= start && address < end && line[static_cast<size_t>(path_at)] == '/') {
            return line.substr(static_cast<size_t>(path_at));
        }
    }
    return std::nullopt;
}

uintptr_t FirstSegmentStart(const dl_phdr_info& info) {
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        if (info.dlpi_phdr[i].p_type == PT_LOAD) {
            return info.dlpi_addr + info.dlpi_phdr[i].p_vaddr;
        }
    }
    return 0;
}

int VisitObject(dl_phdr_info* info, size_t /*size*/, void* data) {
    auto* search = static_cast<Search*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && search->address >= start &&
            search->address - start < header.p_memsz) {
            search->name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
            search->image_start = FirstSegmentStart(*info);
            return 1;
        }
    }
    return 0;
}

std::optional<std::string> ModulePath(HMODULE module) {
    if (module == nullptr) {
        return ProgramPath();
    }
    Search search{reinterpret_cast<uintptr_t>(module), std::nullopt};
    dl_iterate_phdr(VisitObject, &search);
    if (search.name && search.name->empty()) {
        return ProgramPath();
    }
    // The loader keeps the name it was given, which may be relative to a directory that is no
    // longer current; Windows answers full paths, so ask the kernel which file is mapped there.
    if (search.name && search.name->front() != '/') {
        return MappedFilePath(search.image_start);
    }
    return search.name;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
    const std::optional<std::string> path = ModulePath(module);
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0 || file_name == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string wide = Utf8ToUtf16(*path);
    const size_t copied = std::min<size_t>(wide.size(), size - 1);
    std::copy_n(wide.begin(), copied, file_name);
    file_name[copied] = 0;
    if (copied < wide.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(copied);
}
