// Module resources and the library loader.
//
// A module is known by its base address (dladdr's dli_fbase): every address inside it names it.
// Compiled resources register themselves per module as the module loads.
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/module.h"
#include "win32/text.h"
#include "window/image.h"
#include "window/menu.h"
#include "window/resources.h"
#include "window/shell.h"

namespace {

// Keeps two tables keyed by a module's base address, one of compiled resources and one of dlopen
// handles, and answers the Win32 resource and library calls from them. Modules put their resource
// tables in and take them out through the register and unregister calls. A lookup turns its
// HMODULE into a base address, fetches that module's table under the mutex and scans the matching
// array by id. LoadLibraryW fills the handle table that GetProcAddress and FreeLibrary read. The
// mutex is not recursive, so code that can run a module's constructors or destructors must not
// hold it.
struct Modules {
    std::mutex mutex;
    std::map<const void*, const KrlModuleResources*> resources;  // by base address
    std::map<const void*, void*> loaded;                         // base address -> dlopen handle
};

// Never destroyed: modules unregister from their destructors at exit, in any order.
Modules& TheModules() {
    static auto* modules = new Modules;
    return *modules;
}

// Reduces an address inside a module to the module's base, the key of both maps. Null stands for
// the program itself, as a null HMODULE does in Win32. The result is null when dladdr finds no
// module around the address.
const void* BaseOf(const void* address) {
    if (address == nullptr) {
        // The program: its program headers lie inside its own image.
        address = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    }
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

// The lock covers only the map lookup. The returned pointer is the one the module registered, so
// it is good only while that module stays loaded.
const KrlModuleResources* ResourcesOf(HMODULE module) {
    const void* base = BaseOf(module);
    Modules& modules = TheModules();
    std::lock_guard lock(modules.mutex);
    auto it = modules.resources.find(base);
    return it == modules.resources.end() ? nullptr : it->second;
}

// Integer resources travel as small numbers in the pointer itself: MAKEINTRESOURCE(101) gives 101
// and null gives 0. A pointer to a real string gives -1, so resources are found by number and not
// by text.
int IdOf(LPCWSTR name) {
    return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1;
}

// The type is compared along with the id, so a bitmap and an icon may share a number. With
// duplicates of both, the first in the table wins.
const KrlResourceImage* FindImage(HMODULE module, int id, UINT type) {
    const KrlModuleResources* resources = ResourcesOf(module);
    if (resources == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < resources->image_count; ++i) {
        if (resources->images[i].id == id && resources->images[i].type == type) {
            return &resources->images[i];
        }
    }
    return nullptr;
}

const KrlResourceMenu* FindMenu(HMODULE module, int id) {
    const KrlModuleResources* resources = ResourcesOf(module);
    if (resources == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < resources->menu_count; ++i) {
        if (resources->menus[i].id == id) {
            return &resources->menus[i];
        }
    }
    return nullptr;
}

// Strings are looked up by their own id, one entry each, not through blocks of sixteen as in a
// Windows binary.
const KrlResourceString* FindString(HMODULE module, UINT id) {
    const KrlModuleResources* resources = ResourcesOf(module);
    if (resources == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < resources->string_count; ++i) {
        if (resources->strings[i].id == id) {
            return &resources->strings[i];
        }
    }
    return nullptr;
}

// Builds the menu levels from the flat list: items at `depth` from `at` until the list climbs out.
void BuildMenu(HMENU menu, const KrlResourceMenu& resource, size_t& at, int depth) {
    // The position is shared by reference between the levels, so each item is consumed once. With
    // depths 1 (popup), 2, 2, 1, the outer call takes the popup, the inner call takes the two
    // items at depth 2 and stops at the last one, and the outer call goes on from there.
    while (at < resource.count && resource.items[at].depth == depth) {
        const KrlResourceMenuItem& item = resource.items[at++];
        if ((item.flags & MF_POPUP) != 0) {
            HMENU submenu = CreatePopupMenu();
            // The popup's children follow it directly in the list, so they must be read before the
            // loop looks at the next item of this level.
            BuildMenu(submenu, resource, at, depth + 1);
            // For a popup, AppendMenuW takes the submenu handle in the place where a plain item
            // has its command id.
            AppendMenuW(menu, item.flags, reinterpret_cast<UINT_PTR>(submenu), item.text);
        } else {
            AppendMenuW(menu, item.flags, item.id, item.text);
        }
    }
}

// Makes a new image by nearest-neighbour sampling, leaving the resource's pixels untouched. A
// width or height of zero or less keeps the resource's own, each on its own account.
KrlImage Scaled(const KrlResourceImage& resource, int cx, int cy) {
    KrlImage image;
    image.width = cx > 0 ? cx : resource.width;
    image.height = cy > 0 ? cy : resource.height;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Multiplying before dividing keeps the integer result exact enough to scale: from 16
            // to 32 pixels wide, x = 5 reads column 5 * 16 / 32 = 2. As x stays below the new
            // width, the column stays below the old one.
            int sx = x * resource.width / image.width;
            int sy = y * resource.height / image.height;
            image.pixels[static_cast<size_t>(y * image.width + x)] =
                resource.pixels[static_cast<size_t>(sy * resource.width + sx)];
        }
    }
    return image;
}

// Built-in system modules: only "shell32.dll", whose DllGetVersion answers 6.0.
HRESULT ShellDllGetVersion(DLLVERSIONINFO* info) {
    // The caller must set cbSize before the call, as with other versioned Win32 structures. A
    // smaller size means that the fields written below may not all be there.
    if (info == nullptr || info->cbSize < sizeof(DLLVERSIONINFO)) {
        return E_INVALIDARG;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 0;
    info->dwPlatformID = 2;
    return S_OK;
}
// Only the address matters: it is the module handle for the built-in shell32, which has no library
// behind it. The functions below compare against it before they touch the handle table.
const char kShell32 = 0;

// Changes only the letters A to Z, so the result does not depend on the locale.
std::u16string Lower(std::u16string text) {
    for (char16_t& unit : text) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    return text;
}

// Splits "folder\NAME.dll" into the folder (Linux form, may be empty) and "name".
bool SplitLibraryName(std::u16string path, std::string& folder, std::string& name) {
    std::replace(path.begin(), path.end(), u'\\', u'/');
    size_t slash = path.rfind(u'/');
    // "Plugins\Foo.DLL" gives the folder "Plugins" and the name "foo". The folder keeps its case,
    // because Linux paths are case-sensitive, while the file name is lowered to match the library
    // naming used by the callers.
    std::u16string file = slash == std::u16string::npos ? path : path.substr(slash + 1);
    folder = slash == std::u16string::npos ? std::string() : Utf16ToUtf8(path.substr(0, slash));
    file = Lower(file);
    // A bare ".dll" has four characters and is refused here, as is a name without the extension.
    if (file.size() <= 4 || file.substr(file.size() - 4) != u".dll") {
        return false;
    }
    name = Utf16ToUtf8(file.substr(0, file.size() - 4));
    return !name.empty();
}

std::string ProgramFolder() {
    char path[4096];
    // readlink does not write a terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

}  // namespace

void KrlRegisterModuleResources(const void* anchor, const KrlModuleResources* resources) {
    Modules& modules = TheModules();
    std::lock_guard lock(modules.mutex);
    // A second registration for the same module replaces the first. The table is kept by pointer,
    // so it must outlive its entry.
    modules.resources[BaseOf(anchor)] = resources;
}

void KrlUnregisterModuleResources(const void* anchor) {
    Modules& modules = TheModules();
    std::lock_guard lock(modules.mutex);
    // Erasing a module that has no entry does nothing.
    modules.resources.erase(BaseOf(anchor));
}

HMODULE LoadLibraryW(LPCWSTR file_name) {
    if (file_name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string folder;
    std::string name;
    if (!SplitLibraryName(file_name, folder, name)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Checked before any search, so a request for shell32 from whatever folder gets the built-in
    // module.
    if (name == "shell32") {
        return const_cast<char*>(&kShell32);
    }
    std::string library = "lib" + name + ".so";
    std::vector<std::string> candidates;
    // The order decides which copy wins: the folder that was asked for, then the program's own
    // folder, then the bare name, which dlopen looks for along the system's library search path.
    // For "foo.dll" the file sought is "libfoo.so".
    if (!folder.empty()) {
        candidates.push_back(folder + "/" + library);
    }
    candidates.push_back(ProgramFolder() + "/" + library);
    candidates.push_back(library);
    for (const std::string& candidate : candidates) {
        // Must run without the mutex: loading runs the library's constructors, and those may
        // register resources, which takes the same mutex.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            continue;
        }
        // The dynamic section lies inside the library's image, so dladdr on its address yields the
        // same base that BaseOf computes. That makes the returned handle a valid key for both
        // maps.
        link_map* map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
            dlclose(handle);
            continue;
        }
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(map->l_ld), &info) == 0) {
            dlclose(handle);
            continue;
        }
        Modules& modules = TheModules();
        std::lock_guard lock(modules.mutex);
        // emplace leaves an existing entry alone, so a module has one recorded handle however
        // often it is loaded. The extra dlclose under the lock cannot unload the library, as the
        // recorded handle still holds a reference.
        auto [it, fresh] = modules.loaded.emplace(info.dli_fbase, handle);
        if (!fresh) {
            dlclose(handle);  // already loaded: one reference is enough
        }
        return const_cast<void*>(info.dli_fbase);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// Removes the entry and drops its one recorded reference. A module that did not come through
// LoadLibraryW, such as the program itself, has no entry and gives ERROR_INVALID_HANDLE.
BOOL FreeLibrary(HMODULE module) {
    if (module == &kShell32) {
        return TRUE;
    }
    Modules& modules = TheModules();
    void* handle = nullptr;
    {
        std::lock_guard lock(modules.mutex);
        auto it = modules.loaded.find(BaseOf(module));
        if (it == modules.loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        handle = it->second;
        modules.loaded.erase(it);
    }
    // Closed after the lock is released, because unloading can run destructors that call
    // KrlUnregisterModuleResources; under the lock that would deadlock.
    dlclose(handle);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == &kShell32) {
        if (name != nullptr && std::string_view(name) == "DllGetVersion") {
            return reinterpret_cast<FARPROC>(&ShellDllGetVersion);
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* handle = nullptr;
    {
        Modules& modules = TheModules();
        std::lock_guard lock(modules.mutex);
        // Symbols are found only in modules that LoadLibraryW recorded. Others leave the handle
        // null and end in ERROR_PROC_NOT_FOUND.
        auto it = modules.loaded.find(BaseOf(module));
        handle = it != modules.loaded.end() ? it->second : nullptr;
    }
    void* symbol = handle != nullptr && name != nullptr ? dlsym(handle, name) : nullptr;
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (name == nullptr) {
        return const_cast<void*>(BaseOf(nullptr));
    }
    std::string folder;
    std::string library;
    if (!SplitLibraryName(name, folder, library)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (library == "shell32") {
        return const_cast<char*>(&kShell32);
    }
    // RTLD_NOLOAD finds a library only if it is already in the process. Success still adds a
    // reference, which the dlclose below gives back, so asking does not keep the library loaded.
    // The folder part of the name plays no role.
    void* handle = dlopen(("lib" + library + ".so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    link_map* map = nullptr;
    Dl_info info{};
    bool found = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
                 dladdr(reinterpret_cast<void*>(map->l_ld), &info) != 0;
    dlclose(handle);
    return found ? const_cast<void*>(info.dli_fbase) : nullptr;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    int id = IdOf(name);
    const void* found = nullptr;
    // The numbers are the Win32 resource types: bitmap, icon, menu, dialog and string. The result
    // points at the table entry itself, so there is nothing to free.
    switch (IdOf(type)) {
    case 2:
        found = FindImage(module, id, IMAGE_BITMAP);
        break;
    case 3:
        found = FindImage(module, id, IMAGE_ICON);
        break;
    case 4:
        found = FindMenu(module, id);
        break;
    case 5:
        found = KrlFindDialogResource(module, id);
        break;
    case 6:
        found = FindString(module, static_cast<UINT>(id));
        break;
    default:
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (found == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    return const_cast<void*>(found);
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    const KrlResourceString* found = FindString(module, id);
    if (found == nullptr || buffer == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        // A missing string leaves an empty text in the buffer, so a caller that ignores the result
        // still reads a terminated string.
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    int length = static_cast<int>(wcslen16(found->text));
    // Size zero is the Win32 way to ask for the text itself: the buffer is then the address of a
    // pointer, which receives the resource's own read-only text.
    if (size == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = found->text;
        return length;
    }
    // One place is kept for the terminator: a text of 10 units in a buffer of 5 gives 4 units, a
    // zero and the result 4.
    int count = std::min(length, size - 1);
    std::copy_n(found->text, count, buffer);
    buffer[count] = 0;
    return count;
}

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
    const KrlResourceMenu* resource = FindMenu(module, IdOf(name));
    if (resource == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HMENU menu = CreateMenu();
    size_t at = 0;
    // Depth 1 is the top level of the flat list, so a list that starts at another depth gives an
    // empty menu.
    BuildMenu(menu, *resource, at, 1);
    return menu;
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    // Sizes of zero make Scaled keep the icon's own dimensions.
    return static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 0, 0, 0));
}

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT /*flags*/) {
    const KrlResourceImage* resource = FindImage(module, IdOf(name), type);
    if (resource == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The scaled image has its own pixels and is moved into the new handle, which therefore does
    // not point into the module's resources.
    KrlImage image = Scaled(*resource, cx, cy);
    return type == IMAGE_ICON ? static_cast<HANDLE>(KrlCreateIcon(std::move(image)))
                              : static_cast<HANDLE>(KrlCreateBitmap(std::move(image)));
}

// Shared with the dialog code outside this unit; FindResourceW uses it for type 5.
const KrlResourceDialog* KrlFindDialogResource(HMODULE module, int id) {
    const KrlModuleResources* resources = ResourcesOf(module);
    if (resources == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < resources->dialog_count; ++i) {
        if (resources->dialogs[i].id == id) {
            return &resources->dialogs[i];
        }
    }
    return nullptr;
}
