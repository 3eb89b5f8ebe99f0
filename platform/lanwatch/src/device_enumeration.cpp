// SetupDiGetClassDevsW, SetupDiEnumDeviceInfo, SetupDiDestroyDeviceInfoList, CM_Get_Device_IDW,
// CM_Get_DevNode_Status and QueryDosDeviceW over the network interfaces.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "lanwatch/setupapi.h"
#include "ndis_devices.h"
#include "net_interfaces.h"
#include "win32/errors.h"

namespace {

// The live device lists, each a snapshot of the interface indexes.
struct DeviceLists {
    std::mutex mutex;
    // The key is the address of the vector it maps to. The unique_ptr keeps that address fixed
    // while the map changes, so a handle holds until its list is destroyed.
    std::map<HDEVINFO, std::unique_ptr<std::vector<DEVINST>>> lists;  // guarded by mutex
};

// Built on first use, which C++ makes thread-safe, so callers need no set-up call.
DeviceLists& Lists() {
    static DeviceLists lists;
    return lists;
}

}  // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* class_guid, LPCWSTR /*enumerator*/, void* /*parent*/,
                              DWORD flags) {
    if (class_guid == nullptr || !IsEqualGUID(*class_guid, GUID_DEVCLASS_NET) ||
        (flags & DIGCF_PRESENT) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    lanwatch::EnsureNdisDevices();
    auto list = std::make_unique<std::vector<DEVINST>>();
    for (const lanwatch::NetInterface& found : lanwatch::ListInterfaces()) {
        list->push_back(found.index);
    }
    // Taken before the move below, which leaves list empty.
    HDEVINFO handle = list.get();
    DeviceLists& lists = Lists();
    const std::lock_guard lock(lists.mutex);
    lists.lists.emplace(handle, std::move(list));
    return handle;
}

// Walks the snapshot, not the present interfaces: a device that has gone since is still returned,
// and the CM_ calls then answer CR_NO_SUCH_DEVNODE for it.
BOOL SetupDiEnumDeviceInfo(HDEVINFO devices, DWORD index, SP_DEVINFO_DATA* data) {
    DeviceLists& lists = Lists();
    const std::lock_guard lock(lists.mutex);
    const auto found = lists.lists.find(devices);
    // The caller must set cbSize beforehand. An unknown handle decides the error code even if data
    // is wrong as well.
    if (found == lists.lists.end() || data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(found == lists.lists.end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= found->second->size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->ClassGuid = GUID_DEVCLASS_NET;
    // The device instance is the interface index, by which the CM_ calls look the interface up
    // again.
    data->DevInst = (*found->second)[index];
    data->Reserved = 0;
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO devices) {
    DeviceLists& lists = Lists();
    const std::lock_guard lock(lists.mutex);
    // Erasing frees the snapshot; a second call with the same handle finds nothing and fails.
    if (lists.lists.erase(devices) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

CONFIGRET CM_Get_Device_IDW(DEVINST device, LPWSTR buffer, ULONG length, ULONG /*flags*/) {
    if (buffer == nullptr) {
        return CR_INVALID_POINTER;
    }
    const std::optional<lanwatch::NetInterface> found = lanwatch::FindInterface(device);
    if (!found) {
        return CR_NO_SUCH_DEVNODE;
    }
    // The ending zero needs its own unit: an identifier of 8 units fits from a length of 9 on.
    if (found->instanceId.size() + 1 > length) {
        return CR_BUFFER_SMALL;
    }
    std::copy(found->instanceId.begin(), found->instanceId.end(), buffer);
    buffer[found->instanceId.size()] = u'\0';
    return CR_SUCCESS;
}

CONFIGRET CM_Get_DevNode_Status(ULONG* status, ULONG* problem, DEVINST device, ULONG /*flags*/) {
    if (status == nullptr || problem == nullptr) {
        return CR_INVALID_POINTER;
    }
    // Looked up anew on each call, so the status is the present one and not that of the snapshot.
    const std::optional<lanwatch::NetInterface> found = lanwatch::FindInterface(device);
    if (!found) {
        return CR_NO_SUCH_DEVNODE;
    }
    *status = found->up ? DN_STARTED : 0;
    *problem = 0;
    return CR_SUCCESS;
}

DWORD QueryDosDeviceW(LPCWSTR device, LPWSTR target, DWORD max) {
    lanwatch::EnsureNdisDevices();
    std::u16string names;
    for (const lanwatch::NetInterface& found : lanwatch::ListInterfaces()) {
        if (device == nullptr) {
            names += found.dosName;
            names += u'\0';
        } else if (lanwatch::UpperCase(device) == lanwatch::UpperCase(found.dosName)) {
            // A named device gets a target made from its interface name, for example
            // "\Device\eth0" for eth0.
            names = u"\\Device\\" + std::u16string(found.name.begin(), found.name.end());
            names += u'\0';
        }
    }
    // Only a named device can be not found. A null device with no interfaces goes on and yields a
    // list of one zero.
    if (names.empty() && device != nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // A single target ends in two zeros as well, so "\Device\eth0" with its 12 units answers 14.
    names += u'\0';
    // A null target is reported like one that is too small, and nothing is written in either case.
    if (target == nullptr || names.size() > max) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(names.begin(), names.end(), target);
    return static_cast<DWORD>(names.size());
}
