// The WLAN profile document of a credential (BuildWlanProfileXml): the network's name and SSID,
// ESS with automatic connection, the authentication and encryption, and the shared key when there
// is one, in the version 1 schema of the native wireless service.
#pragma once

#include <string>

#include "pairapi/krl_interfaces.h"

enum class ProfileKey {
    Real,    // keyMaterial holds the key
    Masked,  // keyMaterial holds "[DELETED]", for the trace
};

enum class ProfileBuild {
    Built,
    UnknownType,       // authentication or encryption outside the tables
    Enterprise,        // WPA or WPA2 with 802.1X, which the document does not express
    NotRepresentable,  // a character the document or the code page cannot carry
};

struct ProfileDocument {
    ProfileBuild result;
    std::u16string text;  // when built
};

ProfileDocument BuildWlanProfileXml(IKrlAttrList* credential, ProfileKey key);

// Each character's byte in the code page (CP_ACP) as two upper-case hexadecimal digits; false for
// a character outside the code page.
bool HexEncodeCodePageBytes(std::u16string_view text, std::u16string& hex);
