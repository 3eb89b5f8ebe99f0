// MAC addresses as text: "%02X:%02X:%02X:%02X:%02X:%02X".
#pragma once

#include "sc_constants.h"

#include <span>
#include <string>
#include <string_view>

std::u16string FormatMacText(std::span<const BYTE, SC_MAC_LEN> mac);
// Six pairs of hex digits at offsets 0, 3, 6, 9, 12 and 15 (separators ignored). A text shorter
// than 17 characters gives six zero bytes; a non-hex high digit counts as 0, a non-hex low digit
// adds nothing.
void ParseMacText(std::string_view text, std::span<BYTE, SC_MAC_LEN> mac);
// Exactly six pairs of hex digits separated by colons; false (and `mac` untouched) otherwise.
bool ParseStrictMacText(std::string_view text, std::span<BYTE, SC_MAC_LEN> mac);
