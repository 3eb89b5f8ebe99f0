// The process's one simulated driver: the provider the device I/O layer asks, and the instance
// the test hooks act on.
#pragma once

#include <memory>
#include <mutex>

#include "sim_driver.h"
#include "win32/device_io_driver.h"

namespace driver {

class DriverHost final : public win32::DeviceProvider {
public:
    static DriverHost& Instance();

    // The running driver, started from the file KRL_DRIVER_CONFIG names when none runs; null
    // (with the reason on stderr) when the variable is unset or the driver cannot start.
    std::shared_ptr<SimDriver> Current();
    void Stop();

    // The device layer's way in: no exception leaves it; a device the configuration does not
    // name is reported on stderr.
    std::unique_ptr<win32::DeviceFile> OpenDevice(win32::DeviceNamespace space,
                                                  std::u16string_view name, DWORD& error) override;

private:
    // Writes "simulated driver: TEXT" to stderr unless it was the last line written, so that a
    // client retrying the same open sees each fault once.
    void Report(const std::string& text);

    std::mutex mutex_;
    std::shared_ptr<SimDriver> current_;  // guarded by mutex_
    std::string reported_;                // the last line Report wrote; guarded by mutex_
};

}  // namespace driver
