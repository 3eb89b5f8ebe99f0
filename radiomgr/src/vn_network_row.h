// The rows of the available-networks table and the rules on them: building a row from a network,
// the signal's level and percentage, the wireless mode's text and the sort order.
#pragma once

#include <cstdint>

#include "vn_site_survey_host.h"
#include "window/cstring.h"

struct VnNetworkRow {
    CString mode_text;
    CString channel_text;    // "%d"
    CString frequency_text;  // "%.1f", kept, not shown
    uint32_t ad_hoc = 0;
    CString signal_text;  // "%d"
    CString bssid_text;
    CString ssid;
    uint32_t privacy = 0;
    int32_t xr = 0;
    uint32_t super = 0;
    uint32_t n11 = 0;
    bool seen = false;
    int signal_level = 0;  // 1 (weakest) to 4, as last shown
};

VnNetworkRow MakeNetworkRow(const VnNetwork& network);
bool Is11n(const VnNetwork& network);

// The string id of a wireless-mode value's text (the value as a whole), with the second id of the
// combined texts of 256, 512 and 1024; 0 for a value without text.
struct VnModeText {
    UINT first = 0;
    UINT second = 0;
};
VnModeText WirelessModeText(uint32_t mode);

// The level icon of a signal: 1 to 4.
int SignalLevel(int32_t signal, int32_t xr, bool extended, bool second_capability);
// The signal in percent, 0 to 100.
int SignalPercent(int32_t signal, bool extended);

// Compares two rows by a sort key (0 SSID, 1 to 8 the column types); negative, 0 or positive.
int CompareRows(const VnNetworkRow& a, const VnNetworkRow& b, uint32_t key);
