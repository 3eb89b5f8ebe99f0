/*
 * Turns the answer to a BSSID list query into ScanEntry values. DecodeScanList reads the record
 * count, then steps from record to record by each record's own length field and copies what it
 * needs out of the slice. A record that fails a check ends the walk, and the entries decoded
 * before it are still returned. The offsets below count from the start of a record, not of the
 * list.
 */
#include "scan_list.h"

#include <algorithm>
#include <iterator>

#include "driver/bssid_list.h"
#include "driver/ndis_wlan.h"

namespace clientcore {
namespace {

constexpr size_t kMacOffset = 4;
constexpr size_t kSsidOffset = 12;
constexpr size_t kPrivacyOffset = 48;
constexpr size_t kRssiOffset = 52;
constexpr size_t kNetworkTypeOffset = 56;
constexpr size_t kDsConfigOffset = 72;  // in the configuration record at 60, after three u32s
constexpr size_t kInfrastructureOffset = 92;
constexpr size_t kRatesOffset = 96;
constexpr size_t kIeLengthOffset = 112;
constexpr uint32_t kLastChannel = 177;

// Searches the channels upward for the one with this frequency. The division drops the part below
// a megahertz: 2437000 kHz becomes 2437, which is channel 6.
uint32_t ChannelOfKhz(uint32_t kHz) {
    for (uint32_t channel = 1; channel <= kLastChannel; ++channel) {
        if (driver::ChannelFrequencyMhz(static_cast<uint8_t>(channel)) == kHz / 1000) {
            return channel;
        }
    }
    return 0;
}

}  // namespace

std::vector<ScanEntry> DecodeScanList(driver::ByteView list) {
    std::vector<ScanEntry> entries;
    // An answer too short to hold the count is read as an empty list.
    const uint32_t count = driver::GetU32(list, 0).value_or(0);
    size_t offset = driver::kBssidListHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<uint32_t> length = driver::GetU32(list, offset);
        // The lower bound makes the fixed offsets below fall inside the record, so the slices need
        // no check of their own.
        if (!length || *length < driver::kBssidRecordFixedSize ||
            !driver::InRange(list.size(), offset, *length)) {
            break;
        }
        const driver::ByteView record = list.subspan(offset, *length);
        const std::optional<driver::Bytes> ssid =
            driver::DecodeSsid(record.subspan(kSsidOffset, driver::kSsidRecordSize));
        // An SSID that does not decode ends the whole walk, so the records after it are dropped
        // too.
        if (!ssid) {
            break;
        }
        ScanEntry entry;
        std::copy_n(record.begin() + kMacOffset, entry.bssid.size(), entry.bssid.begin());
        entry.ssid = *ssid;
        entry.privacy = driver::GetU32(record, kPrivacyOffset).value_or(0);
        // The field is read unsigned but holds a signed value: 0xFFFFFFCE becomes -50.
        entry.rssi = static_cast<int32_t>(driver::GetU32(record, kRssiOffset).value_or(0));
        entry.networkType = driver::GetU32(record, kNetworkTypeOffset).value_or(0);
        entry.channel = ChannelOfKhz(driver::GetU32(record, kDsConfigOffset).value_or(0));
        entry.infrastructureMode = driver::GetU32(record, kInfrastructureOffset).value_or(1);
        const driver::ByteView rates = record.subspan(kRatesOffset, driver::kSupportedRatesSize);
        std::copy_if(rates.begin(), rates.end(), std::back_inserter(entry.rates),
                     [](uint8_t rate) { return rate != 0; });
        // The elements follow the beacon's fixed fields; a record whose length cannot hold them
        // keeps none.
        const uint32_t ieLength = driver::GetU32(record, kIeLengthOffset).value_or(0);
        // The first test also keeps the subtraction below from wrapping round.
        if (ieLength >= driver::kBeaconFixedFieldsSize &&
            driver::InRange(record.size(), driver::kBssidRecordFixedSize, ieLength)) {
            const driver::ByteView elements =
                record.subspan(driver::kBssidRecordFixedSize + driver::kBeaconFixedFieldsSize,
                               ieLength - driver::kBeaconFixedFieldsSize);
            entry.elements.assign(elements.begin(), elements.end());
        }
        entries.push_back(std::move(entry));
        offset += *length;
    }
    return entries;
}

}  // namespace clientcore
