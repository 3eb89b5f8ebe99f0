/*
 * Starts the simulated driver on demand and passes device opens to it. The library's entry point
 * hands out the single host; an open goes through Current, which returns the running driver or
 * loads the configuration and creates one. The mutex guards the driver pointer and the last
 * reported line, but is not held while the driver opens a device.
 */
#include "driver_host.h"

#include <cstdio>
#include <cstdlib>

#include "win32/errors.h"
#include "win32/text.h"

namespace driver {

DriverHost& DriverHost::Instance() {
    static auto* host =
        new DriverHost;  // never destroyed: handles may close while the process exits
    return *host;
}

// The lock spans the whole start, so two callers cannot each create a driver. A failed start is
// not remembered: the next call reads the variable and the file again.
std::shared_ptr<SimDriver> DriverHost::Current() {
    std::lock_guard lock(mutex_);
    if (current_)
        return current_;
    const char* path = std::getenv(win32::kDriverConfigVariable);
    if (path == nullptr) {
        Report(std::string(win32::kDriverConfigVariable) + " is not set");
        return nullptr;
    }
    std::string error;
    std::optional<DriverConfig> config = LoadDriverConfig(path, error);
    if (config)
        current_ = SimDriver::Create(*config, error);
    if (!current_)
        Report(error);
    return current_;
}

void DriverHost::Report(const std::string& text) {
    if (text == reported_)
        return;
    reported_ = text;
    std::fprintf(stderr, "simulated driver: %s\n", text.c_str());
}

void DriverHost::Stop() {
    // Declared before the lock, so destroyed after it: if this is the last reference, the driver
    // is torn down with the mutex already free.
    std::shared_ptr<SimDriver> stopped;
    std::lock_guard lock(mutex_);
    stopped = std::move(current_);
}

std::unique_ptr<win32::DeviceFile> DriverHost::OpenDevice(win32::DeviceNamespace space,
                                                          std::u16string_view name, DWORD& error) {
    try {
        // This reference keeps the driver alive through Open even if Stop runs meanwhile.
        std::shared_ptr<SimDriver> driver = Current();
        if (!driver) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        std::unique_ptr<win32::DeviceFile> file = driver->Open(space, name, error);
        if (!file && error == ERROR_FILE_NOT_FOUND) {
            std::lock_guard lock(mutex_);
            Report("the configuration names no device " + Utf16ToUtf8(name));
        }
        return file;
    } catch (const std::exception& failure) {
        std::lock_guard lock(mutex_);
        Report(std::string("cannot open a device: ") + failure.what());
        error = ERROR_GEN_FAILURE;
        return nullptr;
    }
}

}  // namespace driver

// The entry point the device I/O layer calls when it loads this library.
extern "C" KRL_DRIVER_API win32::DeviceProvider* KrlDriverEntry() {
    return &driver::DriverHost::Instance();
}
