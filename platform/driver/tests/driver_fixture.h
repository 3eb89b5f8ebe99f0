// A fixture for tests against the simulated driver as a client reaches it: the test's own
// configuration file named by KRL_DRIVER_CONFIG, device handles from CreateFileW, and requests
// through DeviceIoControl, ReadFile and WriteFile.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/test_hooks.h"
#include "driverif/channel_protocol.h"
#include "win32/device_io.h"
#include "win32/device_io_driver.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace driver::testing {

struct IoctlResult {
    BOOL ok = FALSE;
    DWORD error = 0;
    Bytes output;
};

// An overlapped read or write in flight, with its own event; waits are bounded.
class PendingIo {
public:
    explicit PendingIo(size_t room = 0)
        : buffer_(room), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        overlapped_.hEvent = event_;
    }
    ~PendingIo() { CloseHandle(event_); }
    PendingIo(const PendingIo&) = delete;
    PendingIo& operator=(const PendingIo&) = delete;

    OVERLAPPED* overlapped() { return &overlapped_; }
    BYTE* buffer() { return buffer_.data(); }
    DWORD room() const { return static_cast<DWORD>(buffer_.size()); }
    bool Signalled(DWORD milliseconds = 0) const {
        return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0;
    }

    // Waits up to `milliseconds` for completion; the result's output is the bytes transferred.
    IoctlResult Wait(HANDLE handle, DWORD milliseconds = 5000) {
        IoctlResult result;
        if (!Signalled(milliseconds)) {
            result.error = ERROR_IO_INCOMPLETE;
            return result;
        }
        DWORD bytes = 0;
        result.ok = GetOverlappedResult(handle, &overlapped_, &bytes, FALSE);
        result.error = result.ok ? ERROR_SUCCESS : GetLastError();
        result.output.assign(buffer_.begin(),
                             buffer_.begin() + std::min<size_t>(bytes, buffer_.size()));
        return result;
    }

private:
    Bytes buffer_;
    HANDLE event_;
    OVERLAPPED overlapped_{};
};

class DriverTest : public ::testing::Test {
protected:
    static constexpr const char16_t* kAdapter = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

    // Starts the driver from `config` (the text of a configuration file).
    void UseConfig(const std::string& config) {
        const std::filesystem::path previous = path_;
        path_ = std::filesystem::temp_directory_path() / ("krl-driver-" + std::to_string(getpid()) +
                                                          "-" + std::to_string(++files_) + ".conf");
        std::ofstream(path_) << config;
        setenv(win32::kDriverConfigVariable, path_.c_str(), 1);
        test::Stop();
        if (!previous.empty())
            std::filesystem::remove(previous);
    }

    void TearDown() override {
        for (HANDLE handle : handles_)
            CloseHandle(handle);
        test::Stop();
        if (!path_.empty())
            std::filesystem::remove(path_);
    }

    // A handle closed with the test; INVALID_HANDLE_VALUE when the open failed (error kept).
    HANDLE Open(const std::u16string& path) {
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            handles_.push_back(handle);
        return handle;
    }

    void Close(HANDLE handle) {
        std::erase(handles_, handle);
        CloseHandle(handle);
    }

    // A handle bound to `adapter` with the EtherTypes the adapter link sets.
    HANDLE OpenAdapter(const std::u16string& adapter = kAdapter) {
        HANDLE handle = Open(u"\\\\.\\GAVEX");
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(Ioctl(handle, IOCTL_GAVEX_OPEN_ADAPTER, EncodeAdapterName(adapter)).ok);
        const uint16_t types[] = {kEtherTypeEapol, kEtherTypePreauth};
        EXPECT_TRUE(Ioctl(handle, IOCTL_GAVEX_SET_EAPOL_TYPES, EncodeEtherTypes(types)).ok);
        return handle;
    }

    // A synchronous control request.
    static IoctlResult Ioctl(HANDLE handle, DWORD code, const Bytes& input = {}, DWORD room = 0) {
        IoctlResult result;
        result.output.resize(room);
        DWORD bytes = 0;
        SetLastError(0);
        result.ok =
            DeviceIoControl(handle, code, input.empty() ? nullptr : const_cast<BYTE*>(input.data()),
                            static_cast<DWORD>(input.size()), room ? result.output.data() : nullptr,
                            room, &bytes, nullptr);
        result.error = result.ok ? ERROR_SUCCESS : GetLastError();
        result.output.resize(std::min<size_t>(bytes, room));
        return result;
    }

    // Starts an overlapped read; expects it to pend.
    static void StartRead(HANDLE handle, PendingIo& io) {
        EXPECT_FALSE(ReadFile(handle, io.buffer(), io.room(), nullptr, io.overlapped()));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }

    static void StartPnpRead(HANDLE handle, PendingIo& io) {
        EXPECT_FALSE(DeviceIoControl(handle, IOCTL_GAVEX_READ_PNP_EVENT, nullptr, 0, io.buffer(),
                                     io.room(), nullptr, io.overlapped()));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }

private:
    std::filesystem::path path_;
    int files_ = 0;
    std::vector<HANDLE> handles_;
};

// One simulated adapter named DriverTest::kAdapter answered through "\\.\GAVEX".
inline std::string OneAdapterConfig(const std::string& extra = "") {
    return "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
           "description Wireless LAN Card\n"
           "mac 00:11:22:33:44:55\n"
           "oid 0x00010110 u32:0x00050001\n" +
           extra;
}

}  // namespace driver::testing
