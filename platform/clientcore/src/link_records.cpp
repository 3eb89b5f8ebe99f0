/*
 * Turns a scan entry into a WcBSSID and the driver's counters into two statistics records. The
 * statistics readers ask for one OID at a time through the query function, so the counters of a
 * record are taken one after another and are not a single snapshot. One answer decides whether a
 * record exists: the transmit count for ReadStatistics, and 802.11 statistics that decode for
 * ReadStatisticsData2.
 */
#include "link_records.h"

#include <algorithm>

#include "driver/ndis_wlan.h"
#include "win32/text.h"

namespace clientcore {
namespace {

using driver::Statistic;

constexpr uint8_t kRateMask = 0x7F;  // without the basic-rate bit
constexpr uint8_t kRate11Mbps = 22;  // the fastest 802.11b rate, in 500 kbit/s
constexpr uint32_t kHtPresent = 0x10000;

// Indexes of WcDriverStatistics.
enum : size_t {
    // The order is the layout of the counters array, so an entry cannot be moved or inserted
    // freely. FillDirection also relies on multicast, broadcast, unicast and bytes being
    // neighbours in both directions.
    kSent,
    kSentMulticast,
    kSentBroadcast,
    kSentUnicast,
    kBytesSent,
    kNotSent,
    kRetried,
    kDropped,
    kRts,
    kAckMissed,
    kRtsUnanswered,
    kCrcErrors,
    kReceived,
    kReceivedMulticast,
    kReceivedBroadcast,
    kReceivedUnicast,
    kBytesReceived,
    kBeacons,
    kDecryptionErrors,
    kDuplicates,
    kCts,
    kAuthenticationRejects,
    kAssociationRejects,
    kReceiveErrors,
};

// Whether a 2.4 GHz network offers OFDM rates (802.11g) beside the 802.11b ones.
bool HasOfdmRates(const driver::Bytes& rates) {
    return std::any_of(rates.begin(), rates.end(), [](uint8_t rate) {
        // Rates count in steps of 500 kbit/s, so 12 is 6 Mbit/s, the lowest OFDM rate. The 802.11b
        // rates 2, 4 and 11 fall below it, and only 22 has to be excluded by name. A basic 11
        // Mbit/s rate arrives as 0x96, becomes 22 once masked and does not count, while 0x8C
        // becomes 12 and does.
        uint8_t value = rate & kRateMask;
        return value >= 12 && value != kRate11Mbps;
    });
}

uint64_t Counter(const OidQuery& query, uint32_t oid) {
    const std::optional<driver::Bytes> answer = query(oid);
    // An answer that is missing and one that does not decode both read as 0.
    return answer ? driver::DecodeCounter(*answer).value_or(0) : 0;
}

// The general counters of one direction, and where they go: multicast, broadcast and unicast
// frames, then the bytes of all three, from index `first` on.
struct DirectionCounters {
    size_t first;
    uint32_t multicastFrames, broadcastFrames, unicastFrames;
    uint32_t multicastBytes, broadcastBytes, unicastBytes;
};
constexpr DirectionCounters kSentCounters{kSentMulticast,
                                          driver::OID_GEN_MULTICAST_FRAMES_XMIT,
                                          driver::OID_GEN_BROADCAST_FRAMES_XMIT,
                                          driver::OID_GEN_DIRECTED_FRAMES_XMIT,
                                          driver::OID_GEN_MULTICAST_BYTES_XMIT,
                                          driver::OID_GEN_BROADCAST_BYTES_XMIT,
                                          driver::OID_GEN_DIRECTED_BYTES_XMIT};
constexpr DirectionCounters kReceivedCounters{kReceivedMulticast,
                                              driver::OID_GEN_MULTICAST_FRAMES_RCV,
                                              driver::OID_GEN_BROADCAST_FRAMES_RCV,
                                              driver::OID_GEN_DIRECTED_FRAMES_RCV,
                                              driver::OID_GEN_MULTICAST_BYTES_RCV,
                                              driver::OID_GEN_BROADCAST_BYTES_RCV,
                                              driver::OID_GEN_DIRECTED_BYTES_RCV};

void FillDirection(std::array<uint64_t, 24>& counters, const OidQuery& query,
                   const DirectionCounters& direction) {
    counters[direction.first] = Counter(query, direction.multicastFrames);
    counters[direction.first + 1] = Counter(query, direction.broadcastFrames);
    counters[direction.first + 2] = Counter(query, direction.unicastFrames);
    // The driver counts bytes per kind of frame, and the record wants one total. For the sent
    // direction, first is 1, so the frames go to 1, 2 and 3 and this sum to 4; for the received
    // direction they go to 13, 14 and 15, and the sum to 16.
    counters[direction.first + 3] = Counter(query, direction.multicastBytes) +
                                    Counter(query, direction.broadcastBytes) +
                                    Counter(query, direction.unicastBytes);
}

}  // namespace

WcBSSID ToBssid(const ScanEntry& entry) {
    WcBSSID bssid;
    bssid.macAddress = WuMacAddress(entry.bssid);
    // Built from both ends of the SSID, which is raw bytes with a length, so a zero byte inside it
    // does not cut the string here.
    bssid.ssid = AnsiToUtf16(std::string(entry.ssid.begin(), entry.ssid.end()));
    bssid.privacy = entry.privacy;
    bssid.signal = entry.rssi;
    bssid.infrastructure = entry.infrastructureMode == driver::Ndis802_11IBSS ? 0 : 1;
    bssid.channel = entry.channel;
    // Converts MHz to GHz: channel 6 is 2437 MHz and gives 2.437. A channel without a known
    // frequency gives 0.
    bssid.frequency =
        driver::ChannelFrequencyMhz(static_cast<uint8_t>(entry.channel)).value_or(0) / 1000.0;
    const std::optional<driver::ByteView> ht =
        driver::FindElement(entry.elements, driver::kIeHtCapabilities);
    const bool five = entry.networkType == driver::Ndis802_11OFDM5;
    // HT is tested before the older modes because an 802.11n network can list OFDM rates too and
    // would otherwise be reported as 802.11a or 802.11g.
    if (ht) {
        bssid.htFlags = WC_BSSID_HT;
        // The flag sits just above the 16-bit capability field, so the value is not zero even when
        // the field is. A field of 0x016E gives 0x1016E.
        bssid.htValue = kHtPresent | driver::GetU16(*ht, 0).value_or(0);
        bssid.wirelessMode = five ? WC_WIRELESS_MODE_11N_5 : WC_WIRELESS_MODE_11N_24;
    } else if (five) {
        bssid.wirelessMode = WC_WIRELESS_MODE_11A;
    } else {
        bssid.wirelessMode =
            HasOfdmRates(entry.rates) ? WC_WIRELESS_MODE_11G : WC_WIRELESS_MODE_11B;
    }
    // QoS is reported from the presence of the WMM vendor element alone; its contents are not
    // read.
    bssid.qos =
        driver::FindElement(entry.elements, driver::kIeVendorSpecific, driver::kWmmOui) ? 1 : 0;
    return bssid;
}

std::optional<WcDriverStatistics> ReadStatistics(const OidQuery& query) {
    // This count doubles as the test of whether the driver answers at all, which is why it is
    // queried first and kept for decoding below.
    const std::optional<driver::Bytes> sent = query(driver::OID_GEN_XMIT_OK);
    if (!sent) {
        return std::nullopt;
    }
    const std::optional<driver::Bytes> dot11Answer = query(driver::OID_802_11_STATISTICS);
    const driver::Statistics dot11 =
        dot11Answer ? driver::DecodeStatistics(*dot11Answer).value_or(driver::Statistics{})
                    : driver::Statistics{};
    auto of = [&](Statistic statistic) {
        return dot11[static_cast<size_t>(statistic)];
    };
    const std::optional<driver::Bytes> link = query(driver::OID_VENDOR_LINK_STATISTICS);
    // A link record shorter than the full size is treated as missing, so its counters read 0
    // together and not in part.
    const bool linkRead = link && link->size() >= driver::kLinkStatisticsSize;

    WcDriverStatistics out;
    auto& c = out.counters;
    c[kSent] = driver::DecodeCounter(*sent).value_or(0);
    FillDirection(c, query, kSentCounters);
    c[kNotSent] = Counter(query, driver::OID_GEN_XMIT_ERROR);
    c[kRetried] = of(Statistic::Retries);
    c[kDropped] = of(Statistic::Failed);
    // Each RTS was either answered or not, so the number sent is the sum. With 90 successes and 10
    // failures, kRts is 100, kRtsUnanswered 10 and kCts 90.
    c[kRts] = of(Statistic::RtsSuccesses) + of(Statistic::RtsFailures);
    c[kAckMissed] = of(Statistic::AckFailures);
    c[kRtsUnanswered] = of(Statistic::RtsFailures);
    c[kCrcErrors] = Counter(query, driver::OID_GEN_RCV_CRC_ERROR);
    c[kReceived] = Counter(query, driver::OID_GEN_RCV_OK);
    FillDirection(c, query, kReceivedCounters);
    // The link record starts with the beacon count in eight bytes; the 32-bit reject counts follow
    // at offsets 8 and 12.
    c[kBeacons] =
        linkRead ? driver::DecodeCounter(driver::ByteView(*link).first(8)).value_or(0) : 0;
    c[kDecryptionErrors] = of(Statistic::WepUndecryptable) + of(Statistic::DecryptFailures) +
                           of(Statistic::TkipIcvErrors) + of(Statistic::CcmpDecryptErrors);
    c[kDuplicates] = of(Statistic::FrameDuplicates);
    c[kCts] = of(Statistic::RtsSuccesses);
    c[kAuthenticationRejects] = linkRead ? driver::GetU32(*link, 8).value_or(0) : 0;
    c[kAssociationRejects] = linkRead ? driver::GetU32(*link, 12).value_or(0) : 0;
    c[kReceiveErrors] = Counter(query, driver::OID_GEN_RCV_ERROR);
    return out;
}

std::optional<WcDriverStatisticData2> ReadStatisticsData2(const OidQuery& query) {
    const std::optional<driver::Bytes> dot11Answer = query(driver::OID_802_11_STATISTICS);
    const std::optional<driver::Statistics> dot11 =
        dot11Answer ? driver::DecodeStatistics(*dot11Answer) : std::nullopt;
    if (!dot11) {
        return std::nullopt;
    }
    auto of = [&](Statistic statistic) {
        return (*dot11)[static_cast<size_t>(statistic)];
    };
    WcDriverStatisticData2 out;
    // CCMP checks integrity as part of decryption, so its errors count as MIC errors here and also
    // among the decryption errors of ReadStatistics. Adding the two figures would count them
    // twice.
    out.micErrors = of(Statistic::TkipLocalMicFailures) + of(Statistic::CcmpDecryptErrors);
    out.micOk = of(Statistic::DecryptSuccesses);
    const std::optional<driver::Bytes> link = query(driver::OID_VENDOR_LINK_STATISTICS);
    // Without a full link record these four fields keep their initial values, and the record is
    // still returned.
    if (link && link->size() >= driver::kLinkStatisticsSize) {
        out.apMismatches = driver::GetU32(*link, 16).value_or(0);
        out.rateMismatches = driver::GetU32(*link, 20).value_or(0);
        out.associationTimeouts = driver::GetU32(*link, 24).value_or(0);
        out.authenticationTimeouts = driver::GetU32(*link, 28).value_or(0);
    }
    return out;
}

}  // namespace clientcore
