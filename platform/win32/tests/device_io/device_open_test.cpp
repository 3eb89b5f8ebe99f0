// Opening devices by path: the two namespaces, errors, and closing.
#include <gtest/gtest.h>

#include "test_driver.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/handles.h"

namespace win32::testing {
namespace {

// Opens device paths through CreateFileW and checks which namespace the lookup reaches, which
// error a failed open leaves, and when the driver's file goes away. A TestDriver must be alive
// before a path is opened, because its constructor registers it as a provider and its destructor
// removes it. It counts open files, which lets the tests tell closing one handle from closing the
// file behind it.
HANDLE Open(const char16_t* path, DWORD flags = FILE_FLAG_OVERLAPPED) {
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, flags | FILE_FLAG_NO_BUFFERING, nullptr);
}

TEST(DeviceOpen, PathsFindTheDeviceOfTheirNamespaceOnly) {
    TestDriver driver;
    driver.AddDevice(DeviceNamespace::Local, u"LOCALDEV");
    driver.AddDevice(DeviceNamespace::Global, u"GLOBALDEV");
    driver.AddDevice(DeviceNamespace::Local, u"DENIED", ERROR_ACCESS_DENIED);

    struct Row {
        const char16_t* path;
        DWORD error;  // ERROR_SUCCESS: opens
    };
    // The prefix picks one namespace and there is no fallback to the other. Its case is ignored:
    // "globals" also finds GLOBALDEV, although the driver compares device names exactly. An empty
    // name after either prefix is simply not found, while a path without the device prefix gets a
    // different error.
    const Row rows[] = {
        {u"\\\\.\\LOCALDEV", ERROR_SUCCESS},
        {u"\\\\.\\Globals\\LOCALDEV", ERROR_FILE_NOT_FOUND},
        {u"\\\\.\\GLOBALDEV", ERROR_FILE_NOT_FOUND},
        {u"\\\\.\\Globals\\GLOBALDEV", ERROR_SUCCESS},
        {u"\\\\.\\globals\\GLOBALDEV", ERROR_SUCCESS},
        {u"\\\\.\\DENIED", ERROR_ACCESS_DENIED},  // the driver's own answer
        {u"\\\\.\\", ERROR_FILE_NOT_FOUND},
        {u"\\\\.\\Globals\\", ERROR_FILE_NOT_FOUND},
        {u"C:\\file.txt", ERROR_NOT_SUPPORTED},
    };
    for (const Row& row : rows) {
        // Clearing the error keeps a code left by the previous row from satisfying this one.
        SetLastError(0);
        HANDLE handle = Open(row.path);
        if (row.error == ERROR_SUCCESS) {
            ASSERT_NE(handle, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(CloseHandle(handle));
        } else {
            EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), row.error);
        }
    }
    EXPECT_EQ(CreateFileW(nullptr, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DeviceOpen, OnlyTheSecondPathPresent) {
    // The open sequence of the adapter link: "\\.\NAME" first, then "\\.\Globals\NAME".
    TestDriver driver;
    driver.AddDevice(DeviceNamespace::Global, u"GAVEX");
    HANDLE first = Open(u"\\\\.\\GAVEX");
    ASSERT_EQ(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE second = Open(u"\\\\.\\Globals\\GAVEX");
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    // The failed first attempt must not count, so only the second open is left.
    EXPECT_EQ(driver.OpenFiles(), 1);
    EXPECT_TRUE(CloseHandle(second));
}

TEST(DeviceOpen, TheLastCloseClosesTheDriversFile) {
    TestDriver driver;
    driver.AddDevice(DeviceNamespace::Local, u"DEV");
    HANDLE handle = Open(u"\\\\.\\DEV");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    HANDLE duplicate = nullptr;
    // The duplicate is a second handle to the same open file, not a second open, so the driver's
    // count stays at 1 until both are closed.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(driver.OpenFiles(), 1);
    EXPECT_TRUE(CloseHandle(duplicate));
    EXPECT_EQ(driver.OpenFiles(), 0);
    EXPECT_FALSE(CloseHandle(duplicate));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace win32::testing
