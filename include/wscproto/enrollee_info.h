// The device description and run parameters that the setup API fills and hands to
// ISupplicant::SetEnrolleeInfo. Strings are narrow (8-bit), owned by the caller, and need to live
// only for that call; wscproto copies the record.
#pragma once

#include "win32/types.h"

struct IUPnPDevice;

struct EnrolleeInfo {
    BYTE MacAddress[6];  // own MAC: M1, source of EAP frames, key derivation
    BYTE Uuid[16];       // UUID-E for an enrollee, UUID-R for a registrar
    const char* Manufacturer;
    const char* ModelName;
    const char* ModelNumber;
    const char* SerialNumber;
    const char* DeviceName;
    const char* DevicePassword;     // PIN text, "00000000" for push button
    DWORD DevicePasswordID;         // 0 default PIN, 4 push button
    WORD PrimaryDeviceCategory;     // not read: category 1 is always sent
    WORD PrimaryDeviceSubCategory;  // not read: sub-category 1 is always sent
    DWORD RFBand;
    DWORD ConnectionTypeFlags;
    DWORD AuthenticationTypeFlags;
    DWORD EncryptionTypeFlags;
    DWORD OSVersion;
    DWORD ConfigurationError;
    DWORD ConfigMethods;
    DWORD SelectedRegistrarConfigMethods;
    IUPnPDevice* UpnpDevice;  // the access point's UPnP device, or null
    bool UseUpnp;             // UPnP transport instead of EAP
    bool ConfigureAp;         // the registrar run reads or configures an access point
    BYTE PeerMacAddress[6];   // destination of EAP frames; first peer of a UPnP run
    bool WpsEapolStart;       // EAPOL-Start carries "WiFi_Protected_Setup"
};
