/*
 * Reads the module's path into a fixed buffer and treats failure and truncation alike.
 */
#include "storebase/store_module.h"

#include "win32/module.h"

namespace {

constexpr DWORD kModuleNameUnits = 260;

}  // namespace

std::u16string StoreModuleFileName() {
    WCHAR path[kModuleNameUnits] = {};
    const DWORD length = GetModuleFileNameW(KrlThisModule(), path, kModuleNameUnits);
    // A truncated path returns 260, so 259 units is the longest accepted.
    if (length == 0 || length >= kModuleNameUnits)
        return {};
    return std::u16string(path, length);
}
