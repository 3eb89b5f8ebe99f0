/*
 * Answers medium, physical medium and media status queries for network interfaces opened as
 * devices. The provider, registered once per process, resolves a device name to an interface and
 * hands that snapshot to a new device file. Each request then looks the interface up again by its
 * index, so the answers follow its present state and the snapshot only tells whether it is still
 * the same interface.
 */
#include "ndis_devices.h"

#include <mutex>

#include "driverif/little_endian.h"
#include "lanwatch/setupapi.h"
#include "net_interfaces.h"
#include "win32/device_io_driver.h"
#include "win32/errors.h"

namespace lanwatch {
namespace {

constexpr DWORD kMediaConnected = 0;
constexpr DWORD kMediaDisconnected = 1;

class NdisDeviceFile final : public win32::DeviceFile {
public:
    explicit NdisDeviceFile(NetInterface opened) : opened_(std::move(opened)) {}

    void Dispatch(const std::shared_ptr<win32::IoRequest>& request) override {
        // Every path through this method completes the request exactly once; the early returns
        // keep a refused request from being completed again further down.
        if (request->Kind() != win32::IoKind::DeviceControl ||
            request->ControlCode() != IOCTL_NDIS_QUERY_GLOBAL_STATS) {
            request->Complete(ERROR_INVALID_FUNCTION);
            return;
        }
        const std::optional<uint32_t> oid = driver::GetU32(request->Input(), 0);
        // The interface as it is now; gone (or replaced under its index) answers no device.
        const std::optional<NetInterface> now = FindInterface(opened_.index);
        // An interface renamed since the open also fails here, although its index still resolves.
        if (!now || now->name != opened_.name) {
            request->Complete(ERROR_DEVICE_NOT_CONNECTED);
            return;
        }
        // Stays empty for an OID not listed below, for an input that yields no OID and for the
        // medium query on a link that is not Ethernet; all of these end as ERROR_NOT_SUPPORTED.
        std::optional<DWORD> value;
        if (oid == OID_GEN_MEDIA_IN_USE && now->ethernet) {
            value = NdisMedium802_3;
        } else if (oid == OID_GEN_PHYSICAL_MEDIUM) {
            value = now->wireless ? NdisPhysicalMediumWirelessLan : NdisPhysicalMediumUnspecified;
        } else if (oid == OID_GEN_MEDIA_CONNECT_STATUS) {
            value = now->carrier ? kMediaConnected : kMediaDisconnected;
        }
        // The input must be exactly four bytes: eight bytes that begin with a known OID are
        // refused too.
        if (!value || request->Input().size() != 4) {
            request->Complete(ERROR_NOT_SUPPORTED);
            return;
        }
        if (request->OutputCapacity() < 4) {
            request->Complete(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        driver::Bytes answer;
        driver::PutU32(answer, *value);
        request->Complete(ERROR_SUCCESS, answer);
    }

private:
    const NetInterface opened_;
};

class NdisDeviceProvider final : public win32::DeviceProvider {
public:
    std::unique_ptr<win32::DeviceFile> OpenDevice(win32::DeviceNamespace space,
                                                  std::u16string_view name, DWORD& error) override {
        // Names in any other device namespace are not looked up and end as ERROR_FILE_NOT_FOUND.
        std::optional<NetInterface> found =
            space == win32::DeviceNamespace::Local ? FindByDosName(name) : std::nullopt;
        if (!found) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return std::make_unique<NdisDeviceFile>(std::move(*found));
    }
};

}  // namespace

void EnsureNdisDevices() {
    // Static because the device layer is handed its address and may use it long after this
    // function returns.
    static NdisDeviceProvider provider;
    static std::once_flag registered;
    std::call_once(registered, [] { win32::AddDeviceProvider(&provider); });
}

}  // namespace lanwatch
