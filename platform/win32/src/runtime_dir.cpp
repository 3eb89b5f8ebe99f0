// The per-user runtime directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "win32/runtime_dir.h"

namespace {

// Creates `path` (mode 0700) when missing and checks that it is a directory of ours that no one
// else may write.
bool EnsurePrivateDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace

std::string KrlUserRuntimeDirectory(std::string_view area) {
    if (area.empty() || area.find('/') != std::string_view::npos || area == "." || area == "..") {
        errno = EINVAL;
        return {};
    }
    std::string base;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/') {
        base = std::string(xdg) + "/krl";
    } else {
        base = "/tmp/krl-" + std::to_string(geteuid());
    }
    std::string path = base + "/" + std::string(area);
    if (!EnsurePrivateDirectory(base) || !EnsurePrivateDirectory(path)) {
        return {};
    }
    return path;
}
