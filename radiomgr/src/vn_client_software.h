// The client software that controls the wireless adapter, as the client library records it:
// "ActiveSuppType" under HKEY_LOCAL_MACHINE and guicore's settings path.
#pragma once

#include <cstdint>

enum VnClientSoftware : uint32_t {
    kVnClientThisUtility = 0,
    kVnClientZeroConfig = 1,  // the operating system's zero-configuration service
    kVnClientThirdParty = 2,  // another vendor's tool
    kVnClientNone = 3,        // no switch awaited
};

// The recorded client software; this utility when nothing is recorded.
uint32_t VnActiveClientSoftware();
