// Test helper: writes `count` values, each in its own transaction, into the registry named by the
// environment, so that several such processes write the same database at once.
//   registry_writer <key path under HKLM> <value prefix> <count>
// Waits for a byte on standard input first, so that the test can start all writers together.
// Exits 0 when every write succeeded.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "registry/registry.h"
#include "win32/text.h"

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::u16string path = Utf8ToUtf16(argv[1]);
    const std::string prefix = argv[2];
    const int count = std::atoi(argv[3]);
    char go = 0;
    if (read(STDIN_FILENO, &go, 1) != 1)
        return 3;
    for (int i = 0; i < count; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            std::fprintf(stderr, "create failed at %d\n", i);
            return 1;
        }
        const std::u16string name = Utf8ToUtf16(prefix + std::to_string(i));
        const DWORD value = static_cast<DWORD>(i);
        const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                              reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) {
            std::fprintf(stderr, "set failed at %d: %ld\n", i, static_cast<long>(status));
            return 1;
        }
    }
    return 0;
}
