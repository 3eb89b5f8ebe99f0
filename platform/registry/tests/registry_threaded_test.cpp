/*
 * Checks that two threads of one process can write to the same key at once. Each creates or opens
 * the key, sets one value and closes it, 200 times over, and the values are counted once both are
 * done.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "registry/registry.h"
#include "registry_testing/temp_registry.h"
#include "win32/text.h"

namespace {

// Threads of one process share its connection; their writes interleave without loss.
TEST(Registry, ThreadsWritingAtOnceLoseNothing) {
    constexpr int kCount = 200;
    auto writer = [](const char16_t* prefix) {
        for (int i = 0; i < kCount; ++i) {
            HKEY key = nullptr;
            // Whichever thread comes first creates the key; all later calls open it.
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Threads", 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const std::u16string name = prefix + Utf8ToUtf16(std::to_string(i));
            const DWORD value = i;
            EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&value), sizeof(value)),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
    };
    std::thread first(writer, u"a");
    std::thread second(writer, u"b");
    // Both threads must have finished before the count, or values still to come would look lost.
    first.join();
    second.join();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Threads", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD count = 0;
    // Names such as "a199" fit easily, so the loop should fail first at index 400, just past the
    // last value.
    for (WCHAR name[16];; ++count) {
        DWORD units = 16;
        if (RegEnumValueW(key, count, name, &units, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
    }
    EXPECT_EQ(count, 2u * kCount);
    RegCloseKey(key);
}

}  // namespace
