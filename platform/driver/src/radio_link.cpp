/*
 * Models the link to an access point from its configured signal strength: which rate it reaches,
 * which quality elements it announces and what a batch of traffic does to the counters. Results
 * follow from the inputs alone, without randomness, so equal traffic gives equal counts.
 * LinkCounters::Carry sorts traffic by direction and link, Transmit and Receive judge it by its
 * SNR, and Query encodes the totals. There is no lock here; Radio makes its calls to the counters
 * under its own.
 */
#include "radio_link.h"

#include <algorithm>
#include <iterator>

namespace driver {
namespace {

// Tables of these must run from fastest to slowest, because NegotiatedRate takes the first row
// that fits.
struct RateFloor {
    uint8_t rate;   // 500 kbit/s units
    int32_t floor;  // the weakest RSSI in dBm that carries it
};

// Fastest first.
constexpr RateFloor kLegacyRates[] = {{108, -65}, {96, -66}, {72, -70}, {48, -74},
                                      {36, -77},  {24, -79}, {22, -80}, {18, -81},
                                      {12, -82},  {11, -86}, {4, -89},  {2, -92}};
// MCS 7 down to 0, one spatial stream, 20 MHz, long guard interval.
constexpr RateFloor kHtRates[] = {{130, -64}, {117, -65}, {104, -66}, {78, -70},
                                  {52, -74},  {39, -77},  {26, -79},  {13, -82}};

// The rates the radio supports in a band.
constexpr uint8_t kRadioRates24[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
// Leaves out 2, 4, 11 and 22, which the radio uses only at 2.4 GHz.
constexpr uint8_t kRadioRates5[] = {12, 18, 24, 36, 48, 72, 96, 108};
constexpr uint8_t kDefaultApRates24[] = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12,
                                         0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
constexpr uint8_t kDefaultApRates5[] = {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
// Marks a rate as basic in an access point's list. It has to be masked off before rates are
// compared: 0x8C and 0x0C both mean 12, or 6 Mbit/s.
constexpr uint8_t kBasicRateBit = 0x80;

// HT capabilities: SM power save disabled, A-MPDU of 64 KiB, MCS 0 to 7.
constexpr uint8_t kHtCapabilities[26] = {0x0C, 0x00, 0x17, 0xFF};
// WMM information element: subtype 0, version 1, no U-APSD.
constexpr uint8_t kWmmInformation[] = {0x00, 0x50, 0xF2, 0x02, 0x00, 0x01, 0x00};

// The enumerator is used directly as an array index, so its values must stay within the arrays of
// Direction.
constexpr size_t Index(test::Addressing addressing) {
    return static_cast<size_t>(addressing);
}

// A signal of -60 dBm over a floor of -95 dBm gives 35 dB.
int32_t SnrOf(const AccessPointConfig& accessPoint, int32_t noiseFloor) {
    return accessPoint.rssi - noiseFloor;
}

}  // namespace

// Configured rates replace the defaults entirely. The view may point into accessPoint and must not
// outlive it.
ByteView ApRates(const AccessPointConfig& accessPoint) {
    if (!accessPoint.rates.empty())
        return accessPoint.rates;
    return accessPoint.channel >= 32 ? ByteView(kDefaultApRates5) : ByteView(kDefaultApRates24);
}

// Returns units of 500 kbit/s. The first usable row whose floor the signal reaches wins: at -72
// dBm with every legacy rate usable, 108, 96 and 72 fail and 48 is taken, as its floor is -74. A
// signal below every floor still gets the slowest usable rate, and 0 means that no rate is shared.
uint32_t NegotiatedRate(const AccessPointConfig& accessPoint, bool radioHt) {
    auto pick = [&](auto&& usable, std::span<const RateFloor> table) -> uint32_t {
        uint32_t lowest = 0;
        for (const RateFloor& entry : table) {
            if (!usable(entry.rate))
                continue;
            if (accessPoint.rssi >= entry.floor)
                return entry.rate;
            lowest = entry.rate;
        }
        return lowest;
    };
    // Both sides must support HT. The access point's legacy rates then play no part: -72 dBm gives
    // 52.
    if (radioHt && AnnouncesHt(accessPoint))
        return pick([](uint8_t) { return true; }, kHtRates);
    ByteView apRates = ApRates(accessPoint);
    ByteView radioRates =
        accessPoint.channel >= 32 ? ByteView(kRadioRates5) : ByteView(kRadioRates24);
    // A legacy row is usable only when the access point and the radio both have the rate. The
    // radio's own tables carry no basic bit, so only the access point's bytes are masked.
    return pick(
        [&](uint8_t rate) {
            bool ap = std::any_of(apRates.begin(), apRates.end(),
                                  [&](uint8_t r) { return (r & ~kBasicRateBit) == rate; });
            return ap && std::find(radioRates.begin(), radioRates.end(), rate) != radioRates.end();
        },
        kLegacyRates);
}

// The capability may come from the flag or from a raw element in the configuration, and either is
// enough.
bool AnnouncesWmm(const AccessPointConfig& accessPoint) {
    return accessPoint.wmm ||
           FindElement(accessPoint.elements, kIeVendorSpecific, kWmmOui).has_value();
}

bool AnnouncesHt(const AccessPointConfig& accessPoint) {
    return accessPoint.ht || FindElement(accessPoint.elements, kIeHtCapabilities).has_value();
}

// Covers only what the flags ask for. Raw configured elements are not repeated here, as
// ToBssidEntry appends them itself.
Bytes GeneratedQualityElements(const AccessPointConfig& accessPoint) {
    Bytes elements;
    if (accessPoint.ht)
        PutElement(elements, kIeHtCapabilities, kHtCapabilities);
    if (accessPoint.wmm)
        PutElement(elements, kIeVendorSpecific, kWmmInformation);
    return elements;
}

void LinkCounters::Carry(const test::Traffic& traffic, const AccessPointConfig* link,
                         int32_t noiseFloor, uint32_t rtsThreshold, bool encrypted) {
    if (traffic.direction == test::Direction::Receive) {
        // Without a link, received traffic vanishes uncounted, whereas frames to be sent count as
        // failed below.
        if (link)
            Receive(traffic, SnrOf(*link, noiseFloor), encrypted);
        return;
    }
    if (!link) {
        Count(Statistic::Failed, traffic.frames);
        transmit_.errors += traffic.frames;
        return;
    }
    Transmit(traffic, SnrOf(*link, noiseFloor), rtsThreshold);
}

// Three outcomes for unicast: below kUsableSnr everything fails, below kCleanSnr each frame
// succeeds on its second attempt, and otherwise on its first.
void LinkCounters::Transmit(const test::Traffic& traffic, int32_t snr, uint32_t rtsThreshold) {
    const uint64_t frames = traffic.frames;
    // Group frames are not acknowledged, so they count as sent whatever the SNR, with no retries.
    if (traffic.addressing != test::Addressing::Unicast) {
        Delivered(transmit_, traffic);
        Count(Statistic::TransmittedFragments, frames);
        Count(Statistic::MulticastTransmittedFrames, frames);
        return;
    }
    // A frame exactly as long as the threshold goes without RTS.
    const bool rts = traffic.frameBytes > rtsThreshold;
    if (snr < kUsableSnr) {
        // Every attempt of every frame fails. With RTS the data is never sent, so the failures
        // count as missing RTS answers and not as missing acknowledgements.
        Count(rts ? Statistic::RtsFailures : Statistic::AckFailures, frames * kRetryLimit);
        Count(Statistic::Failed, frames);
        transmit_.errors += frames;
        return;
    }
    // Ten long frames on a marginal link give 20 RTS successes, 10 acknowledgement failures, 10
    // retries and 10 transmitted fragments.
    const uint64_t attempts = snr < kCleanSnr ? 2 : 1;
    if (rts)
        Count(Statistic::RtsSuccesses, frames * attempts);
    if (attempts > 1) {
        Count(Statistic::AckFailures, frames);
        Count(Statistic::Retries, frames);
    }
    Count(Statistic::TransmittedFragments, frames);
    Delivered(transmit_, traffic);
}

void LinkCounters::Receive(const test::Traffic& traffic, int32_t snr, bool encrypted) {
    const uint64_t frames = traffic.frames;
    // Frames this weak are only errors and never reach the received totals.
    if (snr < kUsableSnr) {
        Count(Statistic::FcsErrors, frames);
        crc_errors_ += frames;
        receive_.errors += frames;
        return;
    }
    // On a marginal link each frame is damaged once and then arrives: ten frames give 10 FCS
    // errors and 10 received fragments. receive_.errors stays unchanged, because none was lost.
    if (snr < kCleanSnr) {
        Count(Statistic::FcsErrors, frames);
        crc_errors_ += frames;
    }
    Count(Statistic::ReceivedFragments, frames);
    if (traffic.addressing != test::Addressing::Unicast)
        Count(Statistic::MulticastReceivedFrames, frames);
    if (encrypted)
        Count(Statistic::DecryptSuccesses, frames);
    Delivered(receive_, traffic);
}

// Keeps ok equal to the sum of the frames over the addressings. The count is widened before the
// multiplication, so a large batch does not overflow 32 bits.
void LinkCounters::Delivered(Direction& direction, const test::Traffic& traffic) {
    direction.ok += traffic.frames;
    direction.frames[Index(traffic.addressing)] += traffic.frames;
    direction.bytes[Index(traffic.addressing)] += uint64_t{traffic.frames} * traffic.frameBytes;
}

// Two ranges with a gap between them, plus two single OIDs. A counter added to Query must also
// fall within this test, since Radio asks it before calling Query.
bool LinkCounters::IsCounterOid(uint32_t oid) {
    return (oid >= OID_GEN_XMIT_OK && oid <= OID_GEN_RCV_ERROR) ||
           (oid >= OID_GEN_DIRECTED_BYTES_XMIT && oid <= OID_GEN_RCV_CRC_ERROR) ||
           oid == OID_802_11_STATISTICS || oid == OID_VENDOR_LINK_STATISTICS;
}

std::optional<Bytes> LinkCounters::Query(uint32_t oid) const {
    constexpr size_t kUnicast = Index(test::Addressing::Unicast);
    constexpr size_t kMulticast = Index(test::Addressing::Multicast);
    constexpr size_t kBroadcast = Index(test::Addressing::Broadcast);
    // Plain counters are answered as 64-bit values.
    auto counter = [](uint64_t value) {
        Bytes answer;
        PutU64(answer, value);
        return answer;
    };
    switch (oid) {
    case OID_GEN_XMIT_OK:
        return counter(transmit_.ok);
    case OID_GEN_RCV_OK:
        return counter(receive_.ok);
    case OID_GEN_XMIT_ERROR:
        return counter(transmit_.errors);
    case OID_GEN_RCV_ERROR:
        return counter(receive_.errors);
    case OID_GEN_DIRECTED_BYTES_XMIT:
        return counter(transmit_.bytes[kUnicast]);
    case OID_GEN_DIRECTED_FRAMES_XMIT:
        return counter(transmit_.frames[kUnicast]);
    case OID_GEN_MULTICAST_BYTES_XMIT:
        return counter(transmit_.bytes[kMulticast]);
    case OID_GEN_MULTICAST_FRAMES_XMIT:
        return counter(transmit_.frames[kMulticast]);
    case OID_GEN_BROADCAST_BYTES_XMIT:
        return counter(transmit_.bytes[kBroadcast]);
    case OID_GEN_BROADCAST_FRAMES_XMIT:
        return counter(transmit_.frames[kBroadcast]);
    case OID_GEN_DIRECTED_BYTES_RCV:
        return counter(receive_.bytes[kUnicast]);
    case OID_GEN_DIRECTED_FRAMES_RCV:
        return counter(receive_.frames[kUnicast]);
    case OID_GEN_MULTICAST_BYTES_RCV:
        return counter(receive_.bytes[kMulticast]);
    case OID_GEN_MULTICAST_FRAMES_RCV:
        return counter(receive_.frames[kMulticast]);
    case OID_GEN_BROADCAST_BYTES_RCV:
        return counter(receive_.bytes[kBroadcast]);
    case OID_GEN_BROADCAST_FRAMES_RCV:
        return counter(receive_.frames[kBroadcast]);
    case OID_GEN_RCV_CRC_ERROR:
        return counter(crc_errors_);
    case OID_802_11_STATISTICS:
        return EncodeStatistics(statistics_);
    case OID_VENDOR_LINK_STATISTICS: {
        // The 64-bit beacon count is followed by six 32-bit values, 8 + 6 * 4 = 32 bytes in all,
        // of which the last three are constant zeros.
        Bytes answer = counter(beacons_);
        for (uint32_t value : {authentication_rejects_, association_rejects_, ap_mismatches_,
                               uint32_t{0}, uint32_t{0}, uint32_t{0}})
            PutU32(answer, value);
        return answer;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace driver
