// The rows of the available-networks table.
#include "vn_network_row.h"

#include <algorithm>

#include "vn_scan_columns.h"

namespace {

constexpr uint32_t kHtFlag = 0x80000;

template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Reads an optional minus sign and the digits after it, stopping at the first other character:
// "-12" gives -12 and an empty text gives 0.
int32_t Decimal(const CString& text) {
    int32_t value = 0;
    const std::u16string& units = text.str();
    size_t i = 0;
    const bool negative = !units.empty() && units[0] == u'-';
    for (i = negative ? 1 : 0; i < units.size() && units[i] >= u'0' && units[i] <= u'9'; ++i) {
        value = value * 10 + (units[i] - u'0');
    }
    return negative ? -value : value;
}

}  // namespace

bool Is11n(const VnNetwork& network) {
    // Both are needed: the flag bit alone, with a zero value beside it, does not count as 802.11n.
    return (network.ht_flags & kHtFlag) != 0 && network.ht_value != 0;
}

// The fields seen and signal_level are not taken from the network and keep their defaults.
VnNetworkRow MakeNetworkRow(const VnNetwork& network) {
    VnNetworkRow row;
    const VnModeText mode = WirelessModeText(network.wireless_mode);
    if (mode.first != 0) {
        row.mode_text.LoadString(mode.first);
    }
    if (mode.second != 0) {
        CString second;
        second.LoadString(mode.second);
        // Mode 256, for example, joins strings 24 and 45 with a blank.
        row.mode_text += u" " + second;
    }
    row.channel_text.Format(u"%d", network.channel);
    row.frequency_text.Format(u"%.1f", network.frequency);
    row.ad_hoc = network.infrastructure == 0 ? 1 : 0;
    row.signal_text.Format(u"%d", network.signal);
    row.bssid_text = network.mac.ToString();
    row.ssid = network.ssid;
    row.privacy = network.privacy;
    row.xr = network.xr;
    row.super = network.super;
    row.n11 = Is11n(network) ? 1 : 0;
    return row;
}

VnModeText WirelessModeText(uint32_t mode) {
    switch (mode) {
    case 1:
        return {19};
    case 2:
        return {18};
    case 4:
        return {21};
    case 8:
        return {20};
    case 16:
        return {37};
    case 256:
        return {24, 45};
    case 512:
        return {24, 46};
    case 1024:
        return {24, 47};
    case 4096:
        return {5300};
    case 8192:
        return {5299};
    case 0x4000:
        return {5302};
    case 0x8000:
        return {5301};
    default:
        return {};
    }
}

int SignalLevel(int32_t signal, int32_t xr, bool extended, bool second_capability) {
    // The lower thresholds need all three conditions. A signal of 3 is then level 3, while by the
    // ordinary thresholds it is level 1.
    if (extended && second_capability && xr > 0) {
        return signal < -4 ? 1 : signal < 0 ? 2 : signal < 20 ? 3 : 4;
    }
    return signal < 5 ? 1 : signal < 10 ? 2 : signal < 20 ? 3 : 4;
}

// Piecewise linear, in integer arithmetic, with the pieces meeting near 75 percent at a signal of
// 10: 10 gives 750 / 10 = 75 and 29 gives 997 / 10 = 99. Below 10 the extended scale reaches down
// to -10, so 0 gives 37 there but 0 on the ordinary scale. Negative results are clamped to 0.
int SignalPercent(int32_t s, bool extended) {
    int percent = 0;
    if (s >= 30) {
        percent = 100;
    } else if (s >= 10) {
        percent = (13 * s + 620) / 10;
    } else if (extended) {
        percent = s >= -10 ? (375 * s + 3750) / 100 : 0;
    } else {
        percent = 75 * s / 10;
    }
    return std::clamp(percent, 0, 100);
}

int CompareRows(const VnNetworkRow& a, const VnNetworkRow& b, uint32_t key) {
    switch (key) {
    case 0:
        return a.ssid.CompareNoCase(b.ssid);
    case kVnColumnPrivacy:
        return Order(a.privacy, b.privacy);
    case kVnColumnSuper:
        return Order(a.super, b.super);
    case kVnColumnXr:
        // Compared as unsigned, so a negative value sorts after all the others.
        return Order(static_cast<uint32_t>(a.xr), static_cast<uint32_t>(b.xr));
    case kVnColumnSignal:
        // Compared as numbers, since as text "10" would come before "9".
        return Order(Decimal(a.signal_text), Decimal(b.signal_text));
    case kVnColumnChannel:
        return Order(Decimal(a.channel_text), Decimal(b.channel_text));
    case kVnColumnMode:
        return a.mode_text.str().compare(b.mode_text.str());
    case kVnColumnBssid:
        return a.bssid_text.str().compare(b.bssid_text.str());
    case kVnColumn11n:
        return Order(a.n11, b.n11);
    default:
        // An unknown key makes all rows equal.
        return 0;
    }
}
