#include "driver_host.h"

#include <cstdio>
#include <cstdlib>

#include "win32/errors.h"

namespace driver {

DriverHost& DriverHost::Instance() {
    static auto* host =
        new DriverHost;  // never destroyed: handles may close while the process exits
    return *host;
}

std::shared_ptr<SimDriver> DriverHost::Current() {
    std::lock_guard lock(mutex_);
    if (current_)
        return current_;
    const char* path = std::getenv(win32::kDriverConfigVariable);
    if (path == nullptr) {
        std::fprintf(stderr, "simulated driver: %s is not set\n", win32::kDriverConfigVariable);
        return nullptr;
    }
    std::string error;
    std::optional<DriverConfig> config = LoadDriverConfig(path, error);
    if (config)
        current_ = SimDriver::Create(*config, error);
    if (!current_)
        std::fprintf(stderr, "simulated driver: %s\n", error.c_str());
    return current_;
}

void DriverHost::Stop() {
    std::shared_ptr<SimDriver> stopped;
    std::lock_guard lock(mutex_);
    stopped = std::move(current_);
}

std::unique_ptr<win32::DeviceFile> DriverHost::OpenDevice(win32::DeviceNamespace space,
                                                          std::u16string_view name, DWORD& error) {
    std::shared_ptr<SimDriver> driver = Current();
    if (!driver) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return driver->Open(space, name, error);
}

}  // namespace driver

// The entry point the device I/O layer calls when it loads this library.
extern "C" KRL_DRIVER_API win32::DeviceProvider* KrlDriverEntry() {
    return &driver::DriverHost::Instance();
}
