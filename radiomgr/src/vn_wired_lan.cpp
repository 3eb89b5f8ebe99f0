/*
 * Walks the present network-class devices, turns each device identifier into a name that can be
 * opened, and asks the driver behind it for its medium and link state. Devices that cannot be
 * identified, opened or queried count as not connected, so a failure never yields true. The device
 * list and handles are closed by their owners on every path.
 */
#include "vn_wired_lan.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanwatch/setupapi.h"
#include "win32/device_io.h"
#include "win32/file_find.h"
#include "win32/handles.h"

namespace {

constexpr DWORD kDosNamesUnits = 32768;  // a 64 KiB buffer

struct DeviceListCloser {
    void operator()(void* devices) const { SetupDiDestroyDeviceInfoList(devices); }
};
struct HandleCloser {
    void operator()(void* handle) const { CloseHandle(handle); }
};

std::u16string Upper(std::u16string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - 32 : unit; });
    return text;
}

// Asks the driver for one DWORD statistic. A failed call or an answer of another size gives
// nullopt, so a partly filled value is never used.
std::optional<DWORD> QueryStat(HANDLE device, DWORD oid) {
    DWORD value = 0;
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, &value,
                         sizeof value, &returned, nullptr) ||
        returned != sizeof value) {
        return std::nullopt;
    }
    return value;
}

// The device's name for CreateFileW: its identifier with "\" as "#", or the MS-DOS device name
// that begins with that.
std::u16string DeviceName(const std::u16string& id, const std::vector<char16_t>& dos_names,
                          DWORD units) {
    std::u16string name = id;
    std::replace(name.begin(), name.end(), u'\\', u'#');
    // The buffer holds names one after another, each ended by a zero, with an empty name as the
    // end. If the query failed, units is 0 and the loop is skipped. For example, "PCI\VEN_1"
    // becomes "PCI#VEN_1" and matches "pci#ven_1#{...}", which is returned in its own spelling.
    for (size_t at = 0; at < units && dos_names[at] != u'\0';) {
        const std::u16string dos(&dos_names[at]);
        if (Upper(dos).starts_with(name)) {
            return dos;
        }
        at += dos.size() + 1;
    }
    return name;
}

bool IsConnectedEthernet(const std::u16string& name) {
    const std::u16string path = u"\\\\.\\" + name;
    std::unique_ptr<void, HandleCloser> device(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr));
    if (device.get() == INVALID_HANDLE_VALUE) {
        // INVALID_HANDLE_VALUE is not null, so the owner would pass it to CloseHandle unless it is
        // released first.
        device.release();
        return false;
    }
    // Some drivers may not answer this query. An empty optional differs from both wireless values,
    // so such an adapter still passes as wired, while an empty answer to either of the other two
    // queries fails the test.
    const std::optional<DWORD> physical = QueryStat(device.get(), OID_GEN_PHYSICAL_MEDIUM);
    return QueryStat(device.get(), OID_GEN_MEDIA_IN_USE) == NdisMedium802_3 &&
           physical != NdisPhysicalMediumWirelessLan &&
           physical != NdisPhysicalMediumNative802_11 &&
           QueryStat(device.get(), OID_GEN_MEDIA_CONNECT_STATUS) == 0u;
}

}  // namespace

bool VnIsWiredLanConnected() {
    HDEVINFO list = SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, nullptr, nullptr, DIGCF_PRESENT);
    if (list == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::unique_ptr<void, DeviceListCloser> devices(list);
    std::vector<char16_t> dos_names(kDosNamesUnits);
    const DWORD units = QueryDosDeviceW(nullptr, dos_names.data(), kDosNamesUnits);
    bool connected = false;
    // The structure's size must be set before the enumeration call accepts it.
    SP_DEVINFO_DATA data{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.get(), index, &data); ++index) {
        char16_t id[MAX_DEVICE_ID_LEN] = {};
        ULONG status = 0;
        ULONG problem = 0;
        // A device without an identifier names nothing to open: its empty name would match the
        // first device name of the list.
        if (CM_Get_Device_IDW(data.DevInst, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS ||
            id[0] == u'\0') {
            continue;
        }
        const std::u16string upper = Upper(id);
        // Identifiers under ROOT belong to devices made by software. The status values themselves
        // are not used; only a node whose status can be read goes on.
        if (upper.starts_with(u"ROOT") ||
            CM_Get_DevNode_Status(&status, &problem, data.DevInst, 0) != CR_SUCCESS) {
            continue;
        }
        // The test stands before "|| connected", so each remaining device is still queried after
        // one was found connected.
        connected = IsConnectedEthernet(DeviceName(upper, dos_names, units)) || connected;
    }
    return connected;
}
