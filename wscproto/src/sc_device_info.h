// The run's own copy of EnrolleeInfo, read by the builders and validators, with the credential
// buffer and the eighteen extension buffers.
#pragma once

#include "sc_bytes.h"
#include "sc_constants.h"
#include "wscproto/enrollee_info.h"

#include "com/com_ptr.h"
#include "upnp/upnp.h"

#include <array>
#include <string>

struct ScDeviceInfo {
    BYTE MacAddress[SC_MAC_LEN] = {};
    BYTE Uuid[SC_UUID_LEN] = {};
    std::string Manufacturer;
    std::string ModelName;
    std::string ModelNumber;
    std::string SerialNumber;
    std::string DeviceName;
    ScBytes DevicePassword;
    DWORD DevicePasswordID = 0;
    WORD PrimaryDeviceCategory = SC_PRIMARY_DEVICE_CATEGORY;
    WORD PrimaryDeviceSubCategory = SC_PRIMARY_DEVICE_SUBCATEGORY;
    DWORD RFBand = 0;
    DWORD ConnectionTypeFlags = 0;
    DWORD AuthenticationTypeFlags = 0;
    DWORD EncryptionTypeFlags = 0;
    DWORD OSVersion = 0;
    DWORD ConfigurationError = 0;
    DWORD ConfigMethods = 0;
    DWORD SelectedRegistrarConfigMethods = 0;
    // The access point's UPnP device, referenced while the record holds it.
    ComPtr<IUPnPDevice> UpnpDevice;
    bool UseUpnp = false;
    bool ConfigureAp = false;
    BYTE PeerMacAddress[SC_MAC_LEN] = {};
    bool WpsEapolStart = false;
    // A run of TLVs: replaced by ISupplicant::SetCredentials, filled by the M7 and M8 validators,
    // the settings of M8.
    ScBytes Credentials;
    // Index 2 x (type - 4) for attributes appended to the body of message type 4 (M1) to 12 (M8),
    // plus 1 for attributes appended inside its Encrypted Settings.
    std::array<ScBytes, 18> Extensions;

    // The extension buffer of a message type 4 to 12; null for any other type.
    ScBytes* ExtensionBuffer(DWORD messageType, bool encrypted);
    const ScBytes* ExtensionBuffer(DWORD messageType, bool encrypted) const;
};

// MAC and UUID zero, strings and password empty, numbers 0, categories 1 and 1, no UPnP device,
// UseUpnp false,
// credentials empty; ConfigureAp, PeerMacAddress, WpsEapolStart and the extensions are kept.
void ClearEnrolleeInfo(ScDeviceInfo& device);
// The copy made by ISupplicant::SetEnrolleeInfo; the credential and extension buffers are kept.
void CopyEnrolleeInfo(ScDeviceInfo& device, const EnrolleeInfo& info);
