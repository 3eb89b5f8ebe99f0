// A small library with one runtime variant compiled in and the package's version stamped on it,
// as each deliverable has. Tests load it to read a real library's version record and to see what
// the variant holds; nothing but these entry points is exported.
#include "runtime/version_helpers.h"
#include "win32/module.h"

#define PROBE_EXPORT extern "C" [[gnu::visibility("default")]]

// The library's own file version, read as the deliverables read theirs.
PROBE_EXPORT bool ProbeOwnBuildVersion(int* major, int* minor, int* build, int* revision) {
    constexpr DWORD kPathUnits = 1024;
    WCHAR path[kPathUnits];
    const DWORD length = GetModuleFileNameW(KrlThisModule(), path, kPathUnits);
    if (length == 0 || length >= kPathUnits) {
        return false;
    }
    return GetFileBuildVersion(path, major, minor, build, revision);
}

#if KRL_RUNTIME_HAS_OS_CODE
PROBE_EXPORT bool ProbeIsXp64() {
    return IsXp64();
}
#endif

#if KRL_RUNTIME_HAS_OS_NAME
PROBE_EXPORT LPCWSTR ProbeOsName() {
    return GetOsName();
}
#endif
