// The scan entry of one BSS: an attribute list with its name, address, security, signal, rates,
// band, channel and, when it announced them, its Simple Configuration attributes as a nested list.
#pragma once

#include "bssid_list_parser.h"
#include "com/com_ptr.h"
#include "pairapi/krl_interfaces.h"

// The items in this order: SSID, MAC address, authentication and encryption flags, privacy bit,
// connection type, RSSI, supported rates, RF band, channel, Simple Configuration elements. With
// `trace`, the entry is traced. Null when no list could be made.
ComPtr<IKrlAttrList> BuildScanEntry(const BssRecord& bss, bool trace);
