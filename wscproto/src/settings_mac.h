// The MAC Address an M8's settings must carry. Access points and enrollees take a network only
// with one (hostapd and wpa_supplicant refuse it without: "Credential did not include MAC
// Address"), and a client may have none to give: over UPnP there is no scan entry to take an
// access point's from, and an external registrar does not know its enrollees in advance.
#pragma once

#include "sc_bytes.h"

// The settings with `mac` (the address the peer's M1 named) in each network that has no MAC
// Address: after its network key, else at its end. Each Credential attribute of an enrollee's
// settings is a network; an access point's settings, without one, are one network. A network
// that has an address keeps it, and a credential that would outgrow its length field is kept as
// it was.
ScBytes SettingsWithMac(ByteSpan settings, ByteSpan mac);
