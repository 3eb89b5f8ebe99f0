// MAC addresses as trace text.
#pragma once

#include <win32/types.h>

#include <string>

// "%02X:%02X:%02X:%02X:%02X:%02X": upper-case hex, colons, 17 characters.
std::u16string FormatMacText(const BYTE* mac);
