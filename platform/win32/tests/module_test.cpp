// GetModuleFileNameW for the program and for a library, with Windows truncation.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_module.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/text.h"

namespace {

// Compares the paths GetModuleFileNameW reports with ones obtained independently: the
// /proc/self/exe link for the program and the canonical file path for a copied library. PathOf
// uses a buffer large enough for ordinary paths, while the truncation test calls the function
// directly with chosen sizes. Handles come from KrlThisModule and from the test library's exported
// function, so each stands for the module that contains the calling code.
std::u16string PathOf(HMODULE module) {
    WCHAR buffer[4096];
    const DWORD length = GetModuleFileNameW(module, buffer, 4096);
    return std::u16string(buffer, length);
}

std::u16string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
    // readlink adds no terminator, so the length has to build the string. A failure gives an empty
    // string, which callers can assert on.
    return Utf8ToUtf16(std::string(path, length > 0 ? static_cast<size_t>(length) : 0));
}

TEST(ModuleFileName, EachModuleAnswersItsOwnFile) {
    const std::u16string program = ProgramPath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program, PathOf(nullptr));
    EXPECT_EQ(program, PathOf(KrlThisModule()));

    const std::u16string library = PathOf(Win32TestModuleHandle());
    EXPECT_NE(Win32TestModuleHandle(), KrlThisModule());
    EXPECT_TRUE(library.ends_with(u"/libwin32_test_module.so")) << Utf16ToUtf8(library);
    EXPECT_EQ(u'/', library[0]);
}

TEST(ModuleFileName, LibraryLoadedByRelativePathAnswersItsFullPath) {
    // A copy under another name is a new object for the loader, which keeps the relative name.
    const std::filesystem::path original(Utf16ToUtf8(PathOf(Win32TestModuleHandle())));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("win32_module_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(original, folder / "libcopy.so");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The folder is current just for the load. Once the old one is back, "./libcopy.so" no longer
    // leads to the file, so resolving the relative name at query time would give a wrong path.
    std::filesystem::current_path(folder);
    void* library = dlopen("./libcopy.so", RTLD_NOW | RTLD_LOCAL);
    std::filesystem::current_path(previous);
    ASSERT_NE(nullptr, library) << dlerror();
    // Looked up through the copy's own handle, because the original library exports the same
    // function name.
    auto handle = reinterpret_cast<HMODULE (*)()>(dlsym(library, "Win32TestModuleHandle"));
    ASSERT_NE(nullptr, handle);
    // canonical also resolves symbolic links, for example in the temporary folder's path.
    EXPECT_EQ(Utf8ToUtf16(std::filesystem::canonical(folder / "libcopy.so").string()),
              PathOf(handle()));
    dlclose(library);
    std::filesystem::remove_all(folder);
}

TEST(ModuleFileName, TruncatesAsWindowsVistaDoes) {
    const std::u16string program = ProgramPath();
    const auto length = static_cast<DWORD>(program.size());
    struct Case {
        DWORD size;
        DWORD result;
        std::u16string text;
        DWORD error;  // ERROR_SUCCESS: the last error is left alone
    };
    // For a path of 20 units, size 21 returns 20 with the whole text. Size 20 also returns 20, but
    // with 19 units, a terminator and the error; size 1 leaves room for the terminator alone.
    const std::vector<Case> cases = {
        {length + 1, length, program, ERROR_SUCCESS},
        {length, length, program.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
        {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        // The extra unit past the announced size keeps its '#' unless the call writes too far.
        std::vector<WCHAR> buffer(c.size + 1, u'#');
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.result, GetModuleFileNameW(nullptr, buffer.data(), c.size)) << c.size;
        EXPECT_EQ(c.text, std::u16string(buffer.data())) << c.size;
        EXPECT_EQ(u'#', buffer[c.size]) << c.size;
        EXPECT_EQ(c.error, GetLastError()) << c.size;
    }
    WCHAR none[1];
    EXPECT_EQ(0u, GetModuleFileNameW(nullptr, none, 0));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

TEST(ModuleFileName, AddressOutsideEveryModuleIsRefused) {
    // The address of a local variable lies on the stack, inside no loaded module.
    int on_stack = 0;
    WCHAR buffer[64];
    EXPECT_EQ(0u, GetModuleFileNameW(&on_stack, buffer, 64));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
}

}  // namespace
