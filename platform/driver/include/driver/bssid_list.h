// The answer of OID_802_11_BSSID_LIST as NDIS 5.1 lays it out: a u32 item count, then that many
// NDIS_WLAN_BSSID_EX records, each beginning with its own length so that the next record follows
// after it.
//
// Record layout (offsets in bytes):
//     0  u32 Length (of the record, a multiple of 4)
//     4  6 bytes MacAddress, 2 reserved bytes
//    12  NDIS_802_11_SSID {u32 SsidLength, 32 bytes Ssid}
//    48  u32 Privacy
//    52  i32 Rssi (dBm)
//    56  u32 NetworkTypeInUse
//    60  NDIS_802_11_CONFIGURATION {u32 Length (32), u32 BeaconPeriod, u32 ATIMWindow,
//        u32 DSConfig (kHz), FH configuration {u32 Length (16), u32 HopPattern, u32 HopSet,
//        u32 DwellTime}}
//    92  u32 InfrastructureMode
//    96  16 bytes SupportedRates
//   112  u32 IELength
//   116  IELength bytes: the fixed fields of the beacon (u64 timestamp, u16 beacon interval,
//        u16 capability) and then the variable information elements
//        zero bytes up to the record's Length
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "driver/ndis_wlan.h"

namespace driver {

inline constexpr size_t kBssidListHeaderSize = 4;
inline constexpr size_t kBssidRecordFixedSize = 116;
inline constexpr size_t kBeaconFixedFieldsSize = 12;
inline constexpr uint32_t kConfigurationSize = 32;
inline constexpr uint32_t kFhConfigurationSize = 16;
inline constexpr size_t kSupportedRatesSize = 16;

// Beacon capability bits.
inline constexpr uint16_t kCapabilityEss = 0x0001;
inline constexpr uint16_t kCapabilityIbss = 0x0002;
inline constexpr uint16_t kCapabilityPrivacy = 0x0010;

struct BssidEntry {
    MacAddress macAddress{};
    Bytes ssid;  // at most 32 bytes; longer ones are cut
    uint32_t privacy = 0;
    int32_t rssi = 0;
    uint32_t networkTypeInUse = Ndis802_11OFDM24;
    uint32_t beaconPeriod = 100;  // Kusec; also the beacon interval of the fixed fields
    uint32_t atimWindow = 0;
    uint32_t dsConfigKhz = 0;
    uint32_t infrastructureMode = Ndis802_11Infrastructure;
    std::array<uint8_t, kSupportedRatesSize> supportedRates{};
    uint64_t timestamp = 0;
    uint16_t capability = 0;
    Bytes elements;  // the variable information elements, passed on as they are
};

// One record, zero-padded to a multiple of 4 bytes.
Bytes EncodeBssidEntry(const BssidEntry& entry);
Bytes EncodeBssidList(std::span<const BssidEntry> entries);

}  // namespace driver
