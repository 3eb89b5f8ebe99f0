// Readers of the driver's BSS list (OID_802_11_BSSID_LIST, NDIS 5.1 layout, little-endian) and of
// the information elements each BSS carries, and the writer of the Simple Configuration vendor
// elements this station announces. The input comes from the driver and, through it, from any
// access point in range: every count and length is checked before it is read, and malformed
// parts are skipped or end the walk, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

// What the elements of one BSS announce.
struct ParsedElements {
    DWORD authentication = 0;        // KrlAuthenticationType bits of the RSN and WPA elements
    DWORD encryption = 0;            // KrlEncryptionType bits of their pairwise ciphers
    std::vector<BYTE> simpleConfig;  // the data of the Simple Configuration elements, in order
};

// Walks `length` bytes of information elements {id, length, data}; an element that does not fit
// ends the walk. Malformed RSN elements are traced (level 1) and ignored.
ParsedElements ParseInformationElements(const BYTE* elements, size_t length);

// A vendor element (id 0xDD) whose data begins with 00 50 F2 04; `data` is the element's data.
bool IsSimpleConfigIe(const BYTE* data, size_t length);

// The 802.11 channel of a centre frequency in MHz (unsigned arithmetic, as the driver's tools do).
unsigned ChannelFromFrequency(unsigned mhz);

// Vendor elements DD, n + 4, 00 50 F2 04, then n of the stream's bytes, n at most 250; at least
// one element (an empty stream gives one with no data).
std::vector<BYTE> BuildSimpleConfigVendorIes(const std::vector<BYTE>& stream);

// The fields of one NDIS_WLAN_BSSID_EX record that the scan list uses.
struct BssRecord {
    BYTE macAddress[6] = {};
    std::string ssid;  // the SsidLength bytes (at most 32) of Ssid
    DWORD privacy = 0;
    LONG rssi = 0;
    DWORD networkTypeInUse = 0;
    DWORD dsConfigKhz = 0;
    DWORD infrastructureMode = 0;
    BYTE supportedRates[16] = {};
    ParsedElements elements;
};

// The records of one BSS list answer, in order. The item count and each record's Length and
// IELength are checked against the bytes the driver returned: a record that does not fit, or
// whose Length cannot hold its fixed fields and elements, ends the walk.
class CBssidListWalk {
public:
    CBssidListWalk(const BYTE* list, size_t size);

    // The next record that is not an independent network (and, with `onlyWps`, that announces
    // Simple Configuration elements); none at the end of the list.
    std::optional<BssRecord> Next(bool onlyWps);

private:
    std::optional<BssRecord> ReadRecord();

    const BYTE* list_;
    size_t size_;
    size_t cursor_;
    uint32_t count_;
    uint32_t index_ = 0;
};
