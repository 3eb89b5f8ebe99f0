/*
 * Formats a MAC address for traces; `mac` must hold six bytes.
 */
#include "mac_text.h"

#include <win32/text.h>

std::u16string FormatMacText(const BYTE* mac) {
    return FormatWide(u"%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}
