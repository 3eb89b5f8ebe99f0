/*
 * Opens the driver's device and turns its overlapped requests into plain blocking calls. Control
 * carries each request made here; enumeration and the OID queries and sets encode their input,
 * pass it through Control and decode what returns. An AdapterChannel owns a device handle of its
 * own, tied to one adapter by the open request. Failure shows as an empty optional, or as an empty
 * list when enumerating.
 */
#include "driver_channel.h"

#include <utility>

#include "driver/ndis_wlan.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace clientcore {
namespace {

constexpr size_t kEnumerationRoom = 64 * 1024;
constexpr size_t kOidAnswerRoom = 64 * 1024;

// The handle is opened for overlapped use, which lets a message reader keep a read pending on it
// while other requests run.
HANDLE OpenPath(std::u16string_view format) {
    const std::u16string path = FormatWide(std::u16string(format).c_str(),
                                           std::u16string(driver::kDefaultDeviceName).c_str());
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

}  // namespace

DeviceHandle::~DeviceHandle() {
    if (IsOpen()) {
        CloseHandle(handle_);
    }
}

DeviceHandle::DeviceHandle(DeviceHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DeviceHandle& DeviceHandle::operator=(DeviceHandle&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) {
            CloseHandle(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool DeviceHandle::IsOpen() const {
    // Both values mean closed: null after a move, INVALID_HANDLE_VALUE after CreateFileW fails.
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
}

DeviceHandle OpenDriverDevice() {
    HANDLE device = OpenPath(driver::kDevicePathFormat);
    if (device == INVALID_HANDLE_VALUE) {
        device = OpenPath(driver::kGlobalDevicePathFormat);
    }
    DeviceHandle handle(device);
    if (handle.IsOpen()) {
        // The results of these two requests are not looked at: the device counts as open even if
        // the driver refuses them.
        Control(device, driver::IOCTL_GAVEX_SET_CLIENT_API_VERSION,
                driver::EncodeU32(driver::kClientApiVersion), 0);
        Control(device, driver::IOCTL_GAVEX_BIND_WAIT,
                driver::EncodeU32(driver::kBindWaitTimeoutMs), 0);
    }
    return handle;
}

// Blocks until the driver has finished. On failure the last error is kept for the caller; on
// success the answer may be empty, so test the optional and not its size.
std::optional<driver::Bytes> Control(HANDLE device, uint32_t code, const driver::Bytes& input,
                                     size_t answerRoom) {
    driver::Bytes answer(answerRoom);
    // Each call has its own event, so threads sharing a device handle cannot wake on one another's
    // completions.
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = done;
    DWORD bytes = 0;
    BOOL ok =
        DeviceIoControl(device, code, input.empty() ? nullptr : const_cast<uint8_t*>(input.data()),
                        static_cast<DWORD>(input.size()), answer.empty() ? nullptr : answer.data(),
                        static_cast<DWORD>(answer.size()), &bytes, &overlapped);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        // The wait has no time limit and must end before the function returns, because the driver
        // still uses the buffer and the OVERLAPPED on this stack.
        ok = GetOverlappedResult(device, &overlapped, &bytes, TRUE);
    }
    // Saved before CloseHandle, which may overwrite it.
    const DWORD error = GetLastError();
    CloseHandle(done);
    if (!ok) {
        SetLastError(error);
        return std::nullopt;
    }
    // Cut to what the driver wrote: 120 bytes returned into 65536 of room leave a vector of 120.
    answer.resize(std::min<size_t>(bytes, answer.size()));
    return answer;
}

std::vector<driver::AdapterEntry> EnumerateAdapters(HANDLE device) {
    const std::optional<driver::Bytes> answer =
        Control(device, driver::IOCTL_GAVEX_ENUM_ADAPTERS, {}, kEnumerationRoom);
    // A failed request and a driver without adapters look the same here.
    return answer ? driver::DecodeEnumeration(*answer) : std::vector<driver::AdapterEntry>{};
}

std::optional<AdapterChannel> AdapterChannel::Open(const std::u16string& adapter) {
    DeviceHandle device = OpenDriverDevice();
    // If the driver refuses the adapter, the local handle closes the device on return.
    if (!device.IsOpen() || !Control(device.Get(), driver::IOCTL_GAVEX_OPEN_ADAPTER,
                                     driver::EncodeAdapterName(adapter), 0)) {
        return std::nullopt;
    }
    return AdapterChannel(std::move(device));
}

std::optional<driver::Bytes> AdapterChannel::Query(uint32_t oid) const {
    const std::optional<driver::Bytes> transferred =
        Control(device_.Get(), driver::IOCTL_GAVEX_QUERY_OID,
                driver::EncodeOidRequest({oid, static_cast<uint32_t>(kOidAnswerRoom)}),
                driver::kOidHeaderSize + kOidAnswerRoom);
    if (!transferred) {
        return std::nullopt;
    }
    const std::optional<driver::OidQueryAnswer> answer = driver::DecodeOidQueryAnswer(*transferred);
    // The transfer can succeed while the OID itself fails, so the status in the header is checked
    // as well.
    if (!answer || answer->header.status != driver::kOidStatusSuccess) {
        return std::nullopt;
    }
    return driver::Bytes(answer->data.begin(), answer->data.end());
}

std::optional<uint32_t> AdapterChannel::QueryU32(uint32_t oid) const {
    const std::optional<driver::Bytes> value = Query(oid);
    return value ? driver::DecodeU32Value(*value) : std::nullopt;
}

// True means the request went through; no answer is read back.
bool AdapterChannel::Set(uint32_t oid, const driver::Bytes& data) const {
    return Control(device_.Get(), driver::IOCTL_GAVEX_SET_OID,
                   driver::EncodeOidRequest({oid, static_cast<uint32_t>(data.size())}, data), 0)
        .has_value();
}

bool AdapterChannel::SetU32(uint32_t oid, uint32_t value) const {
    return Set(oid, driver::EncodeU32(value));
}

}  // namespace clientcore
