// The driver side of device I/O: how a driver offers devices and serves their requests.
//
// A driver is a DeviceProvider. CreateFileW asks the providers in registration order to open the
// device; each open gives a DeviceFile that receives every request made on the handle as an
// IoRequest, which the driver completes at once or keeps and completes later from any thread.
//
// Drivers that live in their own shared library are loaded on demand, as an installed driver is:
// when no provider has the device and the environment variable KRL_DRIVER_CONFIG is set, the
// first CreateFileW of a device path loads the driver library (KRL_DRIVER_LIBRARY, or
// "libsimdriver.so" through the normal library search, which also finds a copy already loaded),
// calls its extern "C" function KrlDriverEntry and adds the provider it answers. The library stays
// loaded and its provider registered for the life of the process.
//
// These classes cross library boundaries: every call goes through a virtual function, so each
// side runs its own code on its own objects.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "win32/types.h"

namespace win32 {

enum class IoKind {
    Read,
    Write,
    DeviceControl
};

// One request on an open device file.
class IoRequest {
public:
    virtual ~IoRequest() = default;

    virtual IoKind Kind() const = 0;
    // The control code of a DeviceControl request, else 0.
    virtual DWORD ControlCode() const = 0;
    // The bytes to write, or the control request's input (a copy owned by the request).
    virtual std::span<const BYTE> Input() const = 0;
    // Room for the answer: the read buffer's or the control request's output size.
    virtual DWORD OutputCapacity() const = 0;

    // Completes the request once: copies at most OutputCapacity() bytes of `output` to the caller
    // and records `error` (ERROR_SUCCESS or a system error code; a write that succeeds transfers
    // all its bytes). False when the request was completed before (for example cancelled): the
    // caller's buffers are no longer touched.
    virtual bool Complete(DWORD error, std::span<const BYTE> output = {}) = 0;
    virtual bool IsCompleted() const = 0;
};

// An open device: the driver's state of one CreateFileW. It is destroyed when the last handle is
// closed, after every request still pending on it was completed with ERROR_OPERATION_ABORTED, and
// receives no request after that.
class DeviceFile {
public:
    virtual ~DeviceFile() = default;
    // Called from any thread, also concurrently for the same file.
    virtual void Dispatch(const std::shared_ptr<IoRequest>& request) = 0;
};

enum class DeviceNamespace {
    Local,   // "\\.\NAME"
    Global,  // "\\.\Globals\NAME"
};

class DeviceProvider {
public:
    virtual ~DeviceProvider() = default;
    // Opens the device `name` of a namespace: the new file, or null with `error` set
    // (ERROR_FILE_NOT_FOUND when this provider has no such device, so the next one is asked).
    virtual std::unique_ptr<DeviceFile> OpenDevice(DeviceNamespace space, std::u16string_view name,
                                                   DWORD& error) = 0;
};

// Registers a provider; the caller keeps it alive until RemoveDeviceProvider returns. Opens run
// one at a time, so a provider is never asked after its removal returned.
void AddDeviceProvider(DeviceProvider* provider);
void RemoveDeviceProvider(DeviceProvider* provider);

// The on-demand driver library.
inline constexpr const char* kDriverConfigVariable = "KRL_DRIVER_CONFIG";
inline constexpr const char* kDriverLibraryVariable = "KRL_DRIVER_LIBRARY";
inline constexpr const char* kDefaultDriverLibrary = "libsimdriver.so";
inline constexpr const char* kDriverEntrySymbol = "KrlDriverEntry";
// extern "C" DeviceProvider* KrlDriverEntry(): the library's provider, alive as long as the process.
using DriverEntryFunction = DeviceProvider* (*)();

}  // namespace win32
