/*
 * Opens handles of the driver's device and carries the device-control requests sent on them.
 * OpenImdDevice tries two paths in turn and runs Handshake on the handle it gets, and the three
 * handshake requests go through ImdRequest. A failed handshake request is only traced, so a
 * returned handle proves that the open succeeded, not that the driver answered.
 */
#include "imd_device.h"

#include "driverif/channel_protocol.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

// Read and write sharing lets several handles of one device be open together, as the root link and
// its adapter links need. FILE_FLAG_OVERLAPPED lets a read stay pending while its thread also
// waits for a stop event.
HANDLE OpenPath(std::u16string_view pathFormat, const std::u16string& deviceName) {
    const std::u16string path = FormatWide(std::u16string(pathFormat).c_str(), deviceName.c_str());
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
}

void Handshake(HANDLE device, CImdTracer& tracer) {
    if (!ImdRequest(device, driver::IOCTL_GAVEX_SET_CLIENT_API_VERSION,
                    driver::EncodeU32(driver::kClientApiVersion))) {
        tracer.Trace(1, u"Set IMD client API version FAILED\n");
    }
    // Only the bytes the driver reported are decoded; an answer that does not decode is traced as
    // version 0.
    uint8_t answer[4] = {};
    DWORD transferred = 0;
    if (ImdRequest(device, driver::IOCTL_GAVEX_GET_API_VERSION, {}, answer, sizeof answer,
                   &transferred)) {
        // Only traced, never compared.
        const uint32_t driverVersion =
            driver::DecodeU32(driver::ByteView(answer, transferred)).value_or(0);
        tracer.Trace(3, u"IMD protocol versions Gavex: %X, Imd: %X\n", driver::kClientApiVersion,
                     driverVersion);
    } else {
        tracer.Trace(1, u"Get IMD Api Version FAILED\n");
    }
    if (!ImdRequest(device, driver::IOCTL_GAVEX_BIND_WAIT,
                    driver::EncodeU32(driver::kBindWaitTimeoutMs))) {
        tracer.Trace(1, u"Adapter Bind Wait FAILED\n");
    }
}

}  // namespace

HANDLE OpenImdDevice(const std::u16string& deviceName, CImdTracer& tracer) {
    HANDLE device = OpenPath(driver::kDevicePathFormat, deviceName);
    if (device == INVALID_HANDLE_VALUE) {
        // Saved at once, because the second open overwrites the thread's last error and the trace
        // reports both.
        const DWORD firstError = GetLastError();
        device = OpenPath(driver::kGlobalDevicePathFormat, deviceName);
        if (device == INVALID_HANDLE_VALUE) {
            tracer.Trace(1, u"Failed to open IMD device object, err1: %i, err2: %i\n",
                         static_cast<int>(firstError), static_cast<int>(GetLastError()));
            return INVALID_HANDLE_VALUE;
        }
    }
    CImdHandle opened(device);  // closed again should the trace or the handshake throw
    tracer.Trace(3, u"Opened IMD handle: %X\n", HandleTraceValue(device));
    Handshake(device, tracer);
    return opened.release();
}

bool ImdRequest(HANDLE device, DWORD code, const std::vector<uint8_t>& input, void* output,
                DWORD outputBytes, DWORD* transferred) noexcept {
    DWORD returned = 0;
    BOOL ok = FALSE;
    try {
        ok = DeviceIoControl(
            device, code, input.empty() ? nullptr : const_cast<uint8_t*>(input.data()),
            static_cast<DWORD>(input.size()), output, outputBytes, &returned, nullptr);
    } catch (...) {
        // The device layer could not carry the request (it ran out of memory): it failed.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Stored on failure too; the count is 0 when the call threw before setting one.
    if (transferred != nullptr) {
        *transferred = returned;
    }
    return ok != FALSE;
}
