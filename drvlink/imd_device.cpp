/*
 * Opens the driver's device and carries requests to it. OpenImdDevice tries the plain device path
 * first and a second path under Globals if that fails, then runs the version and bind handshake on
 * the new handle before returning it. The handshake goes through ImdRequest, which the adapter
 * link also uses for its control requests.
 */
#include "imd_device.h"

#include "driver/channel_codec.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

constexpr DWORD kBindWaitMs = 3000;

HANDLE OpenPath(const char16_t* pathFormat, const std::u16string& deviceName)
{
    WCHAR path[MAX_PATH];
    _snwprintf(path, MAX_PATH, pathFormat, deviceName.c_str());
    // _snwprintf writes no terminator when the text fills the buffer, so a long device name would
    // otherwise leave the path unterminated.
    path[MAX_PATH - 1] = 0;
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
}

// No step here is fatal: a failure is only traced, and OpenImdDevice returns the handle all the
// same.
void Handshake(HANDLE device, CImdTracer& tracer)
{
    if (!ImdRequest(device, IOCTL_GAVEX_SET_CLIENT_API_VERSION, EncodeU32(kGavexClientApiVersion))) {
        tracer.Trace(1, u"Set IMD client API version FAILED\n");
    }
    uint8_t answer[4] = {};
    DWORD transferred = 0;
    if (ImdRequest(device, IOCTL_GAVEX_GET_API_VERSION, {}, answer, sizeof answer, &transferred)) {
        tracer.Trace(3, u"IMD protocol versions Gavex: %X, Imd: %X\n", kGavexClientApiVersion,
                     DecodeU32(answer, transferred));
    } else {
        tracer.Trace(1, u"Get IMD Api Version FAILED\n");
    }
    if (!ImdRequest(device, IOCTL_GAVEX_BIND_WAIT, EncodeU32(kBindWaitMs))) {
        tracer.Trace(1, u"Adapter Bind Wait FAILED\n");
    }
}

}  // namespace

HANDLE OpenImdDevice(const std::u16string& deviceName, CImdTracer& tracer)
{
    HANDLE device = OpenPath(u"\\\\.\\%s", deviceName);
    if (device == INVALID_HANDLE_VALUE) {
        // Saved now because the second open overwrites the thread's last error, and the trace
        // reports both.
        const DWORD firstError = GetLastError();
        device = OpenPath(u"\\\\.\\Globals\\%s", deviceName);
        if (device == INVALID_HANDLE_VALUE) {
            tracer.Trace(1, u"Failed to open IMD device object, err1: %i, err2: %i\n",
                         static_cast<int>(firstError), static_cast<int>(GetLastError()));
            return INVALID_HANDLE_VALUE;
        }
    }
    tracer.Trace(3, u"Opened IMD handle: %X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(device)));
    Handshake(device, tracer);
    return device;
}

// Empty input goes down as a null pointer with size 0, and transferred is written on failure too.
// Callers read GetLastError after a false return, so nothing that could change it belongs after
// the DeviceIoControl call.
bool ImdRequest(HANDLE device, DWORD code, const std::vector<uint8_t>& input, void* output,
                DWORD outputBytes, DWORD* transferred)
{
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(device, code, input.empty() ? nullptr : const_cast<uint8_t*>(input.data()),
                                    static_cast<DWORD>(input.size()), output, outputBytes, &returned, nullptr);
    if (transferred != nullptr) {
        *transferred = returned;
    }
    return ok != FALSE;
}
