// State-variable values between their text on the wire and VARIANTs, by the SCPD data type:
// bin.base64 is VT_ARRAY | VT_UI1 (base64 wrapped across lines is accepted), ui1/ui2/ui4 are
// VT_UI1/VT_UI2/VT_UI4, i1/i2/i4/int VT_I1/VT_I2/VT_I4, boolean VT_BOOL, anything else VT_BSTR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"

namespace upnp {

// Null when the text is not a value of the type (bad base64, a number out of range).
std::optional<ComVariant> ValueFromText(std::string_view type, std::string_view text);
// The value's wire text for the type; null when the VARIANT does not hold that type (a
// VT_BSTR is accepted for every non-binary type and sent as it is).
std::optional<std::string> TextFromValue(std::string_view type, const VARIANT& value);

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);
std::string EncodeBase64(const std::vector<uint8_t>& bytes);

}  // namespace upnp
