// The device records a test hands to an enrollee run and to an access-point configuration run.
#pragma once

#include "wscproto/enrollee_info.h"

#include <cstring>

namespace wsctest {

inline EnrolleeInfo MakeEnrolleeInfo(const BYTE* ownMac, const BYTE* apMac, const char* pin,
                                     DWORD devicePasswordId = 0) {
    EnrolleeInfo info{};
    std::memcpy(info.MacAddress, ownMac, sizeof(info.MacAddress));
    for (BYTE i = 0; i < sizeof(info.Uuid); ++i)
        info.Uuid[i] = static_cast<BYTE>(0xE0 + i);
    info.Manufacturer = "TestMaker";
    info.ModelName = "TestStation";
    info.ModelNumber = "1";
    info.SerialNumber = "0001";
    info.DeviceName = "TestEnrollee";
    info.DevicePassword = pin;
    info.DevicePasswordID = devicePasswordId;
    info.RFBand = 1;                        // 2.4 GHz
    info.ConnectionTypeFlags = 1;           // ESS
    info.AuthenticationTypeFlags = 0x0023;  // open, WPA-PSK, WPA2-PSK
    info.EncryptionTypeFlags = 0x000F;      // none, WEP, TKIP, AES
    info.OSVersion = 0x80000000;
    info.ConfigMethods = 0x0084;  // label, push button
    std::memcpy(info.PeerMacAddress, apMac, sizeof(info.PeerMacAddress));
    return info;
}

// The registrar's record for reading or configuring the access point at apMac with its PIN.
inline EnrolleeInfo MakeRegistrarInfo(const BYTE* ownMac, const BYTE* apMac, const char* apPin) {
    EnrolleeInfo info = MakeEnrolleeInfo(ownMac, apMac, apPin);
    info.ModelName = "TestRegistrar";
    info.DeviceName = "TestRegistrar";
    info.ConfigureAp = true;
    return info;
}

}  // namespace wsctest
