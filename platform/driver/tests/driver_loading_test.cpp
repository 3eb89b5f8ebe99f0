// The driver comes up in a process that only sets KRL_DRIVER_CONFIG: the first open of a device
// path loads the driver library. This program does not link the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "driverif/channel_protocol.h"
#include "win32/device_io.h"
#include "win32/device_io_driver.h"
#include "win32/errors.h"
#include "win32/handles.h"

namespace driver {
namespace {

HANDLE OpenGavex() {
    return CreateFileW(u"\\\\.\\GAVEX", GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

TEST(DriverLoading, FirstOpenLoadsTheDriverNamedByTheEnvironment) {
    unsetenv(win32::kDriverConfigVariable);
    setenv(win32::kDriverLibraryVariable, KRL_TEST_DRIVER_LIBRARY, 1);
    EXPECT_EQ(OpenGavex(), INVALID_HANDLE_VALUE) << "no driver without its configuration";
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    auto config = std::filesystem::temp_directory_path() /
                  ("krl-loading-" + std::to_string(getpid()) + ".conf");
    std::ofstream(config) << "adapter {A}\nmac 00:11:22:33:44:55\n";
    setenv(win32::kDriverConfigVariable, config.c_str(), 1);
    HANDLE handle = OpenGavex();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    BYTE answer[8];
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(handle, IOCTL_GAVEX_ENUM_ADAPTERS, nullptr, 0, answer, 4, &bytes,
                                nullptr) ||
                GetLastError() == ERROR_MORE_DATA);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA) << "one adapter does not fit in 4 bytes";
    EXPECT_TRUE(CloseHandle(handle));
    std::filesystem::remove(config);
}

}  // namespace
}  // namespace driver
