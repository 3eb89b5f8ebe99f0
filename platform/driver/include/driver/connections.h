// The driver's adapters as network connections, for the network-connections manager: every
// adapter of the running driver, present or disabled, and disabling or enabling one. Disabling
// takes the adapter out of the driver as removing the device does (plug-and-play "removed", the
// adapter event GavexAdptEvt_AdapterUnbound for its handles); enabling brings it back as it was
// configured (plug-and-play "added"), with a new radio.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_api.h"

namespace driver {

struct Connection {
    std::u16string adapter;  // the adapter's name, which holds its GUID in braces
    std::u16string description;
    bool wireless = false;
    bool enabled = false;
    // Enabled and reporting media connected (OID_GEN_MEDIA_CONNECT_STATUS; an adapter without
    // that OID counts as connected).
    bool mediaConnected = false;
    // Wireless: the native wireless service's automatic configuration (configuration key autoconf).
    bool autoConfig = false;
    bool operator==(const Connection&) const = default;
};

// Present adapters first, in their order of arrival, then the disabled ones in their order of
// disabling; empty when no driver runs.
KRL_DRIVER_API std::vector<Connection> Connections();
// False when the driver has no such present adapter.
KRL_DRIVER_API bool DisableConnection(std::u16string_view adapter);
// True also for an adapter that is present; false with `error` when the driver knows no such
// adapter or its backend cannot be opened again (it stays disabled then).
KRL_DRIVER_API bool EnableConnection(std::u16string_view adapter, std::string& error);
// Asks the radio of a present wireless adapter to scan (as OID_802_11_BSSID_LIST_SCAN does);
// false when the driver has no such adapter.
KRL_DRIVER_API bool ScanConnection(std::u16string_view adapter);

}  // namespace driver
