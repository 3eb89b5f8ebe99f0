// The driver's device: the open sequence run for every handle, and the device-control call that
// every request goes through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imd_tracer.h"
#include "win32/handles.h"
#include "win32/types.h"

// Opens "\\.\NAME", else "\\.\Globals\NAME", then announces the client's protocol version, reads
// the driver's and waits for adapters to bind. INVALID_HANDLE_VALUE when neither path opens.
HANDLE OpenImdDevice(const std::u16string& deviceName, CImdTracer& tracer);

// A device handle closed when its holder goes, until the holder lets it go.
struct CCloseImdHandle {
    using pointer = HANDLE;
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using CImdHandle = std::unique_ptr<void, CCloseImdHandle>;

// A handle as the trace lines print it ("%X").
inline unsigned HandleTraceValue(HANDLE handle) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
}

// One device-control request. On failure the system error is left in GetLastError; a request
// the device layer could not carry for want of memory fails with ERROR_NOT_ENOUGH_MEMORY, so that
// closing paths need not handle an exception.
bool ImdRequest(HANDLE device, DWORD code, const std::vector<uint8_t>& input,
                void* output = nullptr, DWORD outputBytes = 0,
                DWORD* transferred = nullptr) noexcept;
