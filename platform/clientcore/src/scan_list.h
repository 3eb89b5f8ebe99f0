// The records of OID_802_11_BSSID_LIST that the library uses. Every length is checked before it is
// read; decoding stops at the first record that does not lie whole in the answer.
#pragma once

#include <array>
#include <vector>

#include "driverif/little_endian.h"

namespace clientcore {

struct ScanEntry {
    std::array<uint8_t, 6> bssid{};
    driver::Bytes ssid;
    uint32_t privacy = 0;
    int32_t rssi = 0;
    uint32_t networkType = 0;  // NDIS_802_11_NETWORK_TYPE
    uint32_t channel = 0;      // 0 when the frequency is no 802.11 channel's
    uint32_t infrastructureMode = 1;
    driver::Bytes rates;     // the non-zero rate bytes
    driver::Bytes elements;  // the variable information elements, after the beacon's fixed fields
};

std::vector<ScanEntry> DecodeScanList(driver::ByteView list);

}  // namespace clientcore
