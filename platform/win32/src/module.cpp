// GetModuleFileNameW: the file of the loaded object that contains an address.
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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
};

int VisitObject(dl_phdr_info* info, size_t /*size*/, void* data) {
    auto* search = static_cast<Search*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && search->address >= start &&
            search->address - start < header.p_memsz) {
            search->name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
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
