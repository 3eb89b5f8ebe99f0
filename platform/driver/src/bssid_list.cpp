/*
 * Lays out scan results as little-endian byte records. EncodeBssidEntry writes one network's
 * fields in a fixed order and fills in the record's length last; EncodeBssidList joins such
 * records behind a u32 count, so a reader steps from one record to the next by that length.
 */
#include "driver/bssid_list.h"

namespace driver {

Bytes EncodeBssidEntry(const BssidEntry& entry) {
    Bytes record;
    PutU32(record, 0);  // the length, filled in below
    PutBytes(record, entry.macAddress);
    // Two filler bytes after the 6-byte address bring the SSID record to offset 12.
    PutU16(record, 0);
    PutBytes(record, EncodeSsid(entry.ssid));
    PutU32(record, entry.privacy);
    PutU32(record, static_cast<uint32_t>(entry.rssi));
    PutU32(record, entry.networkTypeInUse);
    PutU32(record, kConfigurationSize);
    PutU32(record, entry.beaconPeriod);
    PutU32(record, entry.atimWindow);
    PutU32(record, entry.dsConfigKhz);
    PutU32(record, kFhConfigurationSize);
    PutU32(record, 0);
    PutU32(record, 0);
    PutU32(record, 0);
    PutU32(record, entry.infrastructureMode);
    PutBytes(record, entry.supportedRates);
    PutU32(record, static_cast<uint32_t>(kBeaconFixedFieldsSize + entry.elements.size()));
    PutU32(record, static_cast<uint32_t>(entry.timestamp));
    PutU32(record, static_cast<uint32_t>(entry.timestamp >> 32));
    PutU16(record, static_cast<uint16_t>(entry.beaconPeriod));
    PutU16(record, entry.capability);
    PutBytes(record, entry.elements);
    // Pads to a multiple of 4, so 121 bytes become 124, before the length is taken; the length
    // therefore counts the padding.
    record.resize((record.size() + 3) & ~size_t{3}, 0);

    auto length = static_cast<uint32_t>(record.size());
    for (size_t i = 0; i < 4; ++i)
        record[i] = static_cast<uint8_t>(length >> (8 * i));
    return record;
}

Bytes EncodeBssidList(std::span<const BssidEntry> entries) {
    Bytes list;
    PutU32(list, static_cast<uint32_t>(entries.size()));
    for (const BssidEntry& entry : entries)
        PutBytes(list, EncodeBssidEntry(entry));
    return list;
}

}  // namespace driver
