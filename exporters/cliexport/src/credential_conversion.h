// ConvertCredential: the credential's items into the client library's profile record, over the
// defaults the library filled in: the SSID, authentication, encryption and key by their tables,
// the security type from the EAP type (pre-shared key for WPAPSK and WPA2PSK).
#pragma once

#include "clientcore/clientcore.h"
#include "pairapi/krl_interfaces.h"

// False when the SSID is missing or empty, or a value is outside its table; the record may then
// be partly written.
bool ConvertCredential(IKrlAttrList* credential, WcProfileData& record);
