/*
 * Moves the client's device description into the run's own record and back out to defaults.
 * CopyEnrolleeInfo turns C strings into owned ones and cuts most numbers to 8 or 16 bits, while
 * ClearEnrolleeInfo resets the descriptive fields. Neither touches the extension buffers, which
 * are found by message type through ExtensionBuffer.
 */
#include "sc_device_info.h"

#include <algorithm>
#include <cstring>

namespace {

// A null pointer must not reach the std::string constructor, so it becomes an empty string.
std::string CopyText(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

ScBytes* ScDeviceInfo::ExtensionBuffer(DWORD messageType, bool encrypted) {
    // The type is unsigned, so without the lower bound the subtraction below would wrap and index
    // far outside the array.
    if (messageType < ScMsg_M1 || messageType > ScMsg_M8) {
        return nullptr;
    }
    // M2 (5) with encrypted set gives 2 * 1 + 1 = 3; M8 (12) with it gives 17, the last of the 18
    // buffers.
    return &Extensions[2 * (messageType - ScMsg_M1) + (encrypted ? 1 : 0)];
}

const ScBytes* ScDeviceInfo::ExtensionBuffer(DWORD messageType, bool encrypted) const {
    return const_cast<ScDeviceInfo*>(this)->ExtensionBuffer(messageType, encrypted);
}

void ClearEnrolleeInfo(ScDeviceInfo& device) {
    std::fill(std::begin(device.MacAddress), std::end(device.MacAddress), 0);
    std::fill(std::begin(device.Uuid), std::end(device.Uuid), 0);
    for (std::string* text : {&device.Manufacturer, &device.ModelName, &device.ModelNumber,
                              &device.SerialNumber, &device.DeviceName}) {
        text->clear();
    }
    device.DevicePassword.clear();
    device.DevicePasswordID = 0;
    device.PrimaryDeviceCategory = SC_PRIMARY_DEVICE_CATEGORY;
    device.PrimaryDeviceSubCategory = SC_PRIMARY_DEVICE_SUBCATEGORY;
    device.RFBand = 0;
    device.ConnectionTypeFlags = 0;
    device.AuthenticationTypeFlags = 0;
    device.EncryptionTypeFlags = 0;
    device.OSVersion = 0;
    device.ConfigurationError = 0;
    device.ConfigMethods = 0;
    device.SelectedRegistrarConfigMethods = 0;
    device.UpnpDevice.Reset();
    device.UseUpnp = false;
    device.Credentials.clear();
}

// The two primary device categories are not read from info and keep their present values.
void CopyEnrolleeInfo(ScDeviceInfo& device, const EnrolleeInfo& info) {
    std::copy(std::begin(info.MacAddress), std::end(info.MacAddress), device.MacAddress);
    std::copy(std::begin(info.Uuid), std::end(info.Uuid), device.Uuid);
    device.Manufacturer = CopyText(info.Manufacturer);
    device.ModelName = CopyText(info.ModelName);
    device.ModelNumber = CopyText(info.ModelNumber);
    device.SerialNumber = CopyText(info.SerialNumber);
    device.DeviceName = CopyText(info.DeviceName);
    // A null password counts as an empty one; the terminating zero is not copied.
    const char* password = info.DevicePassword ? info.DevicePassword : "";
    device.DevicePassword.assign(password, password + std::strlen(password));
    // Only the low byte survives: 0x0104 is stored as 0x04.
    device.DevicePasswordID = info.DevicePasswordID & 0xFF;
    device.RFBand = info.RFBand & 0xFF;
    device.ConnectionTypeFlags = info.ConnectionTypeFlags & 0xFF;
    device.ConfigMethods = info.ConfigMethods & 0xFFFF;
    device.SelectedRegistrarConfigMethods = info.SelectedRegistrarConfigMethods & 0xFFFF;
    device.AuthenticationTypeFlags = info.AuthenticationTypeFlags & 0xFFFF;
    device.EncryptionTypeFlags = info.EncryptionTypeFlags & 0xFFFF;
    device.ConfigurationError = info.ConfigurationError & 0xFFFF;
    device.OSVersion = info.OSVersion;
    device.UpnpDevice = ComPtr<IUPnPDevice>(info.UpnpDevice);
    device.UseUpnp = info.UseUpnp;
    device.ConfigureAp = info.ConfigureAp;
    device.WpsEapolStart = info.WpsEapolStart;
    std::copy(std::begin(info.PeerMacAddress), std::end(info.PeerMacAddress),
              device.PeerMacAddress);
}
