// The library's channel to the filter driver: the device handle, the adapter enumeration, and per
// adapter a handle bound to it for OID queries and sets and for its adapter messages. Handles are
// opened overlapped; the calls here wait for their completion. Safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driverif/channel_protocol.h"
#include "win32/types.h"

namespace clientcore {

// An open device handle, closed on destruction.
class DeviceHandle {
public:
    DeviceHandle() = default;
    explicit DeviceHandle(HANDLE handle) : handle_(handle) {}
    ~DeviceHandle();
    DeviceHandle(DeviceHandle&& other) noexcept;
    DeviceHandle& operator=(DeviceHandle&& other) noexcept;
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    bool IsOpen() const;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// Opens the driver's device ("\\.\GAVEX", then the global path) and introduces the client.
DeviceHandle OpenDriverDevice();
// A control request that waits for its answer; the answer's bytes, or none with the error set.
std::optional<driver::Bytes> Control(HANDLE device, uint32_t code, const driver::Bytes& input,
                                     size_t answerRoom);
std::vector<driver::AdapterEntry> EnumerateAdapters(HANDLE device);

// A handle bound to one adapter.
class AdapterChannel {
public:
    // None when the driver does not open the adapter.
    static std::optional<AdapterChannel> Open(const std::u16string& adapter);

    std::optional<driver::Bytes> Query(uint32_t oid) const;
    std::optional<uint32_t> QueryU32(uint32_t oid) const;
    bool Set(uint32_t oid, const driver::Bytes& data) const;
    bool SetU32(uint32_t oid, uint32_t value) const;
    HANDLE Handle() const { return device_.Get(); }

private:
    explicit AdapterChannel(DeviceHandle device) : device_(std::move(device)) {}
    DeviceHandle device_;
};

}  // namespace clientcore
