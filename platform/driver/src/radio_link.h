// What the radio's link does with the data it carries: the rate it negotiates with an access
// point, and the counters that grow with the traffic.
//
// Rates are in units of 500 kbit/s. The link uses the highest rate that both sides support and
// that the access point's signal carries; with 802.11n on both sides, the single-stream 20 MHz
// MCS rates instead. Below every rate's signal floor it keeps the lowest common one.
//
// Traffic depends on the signal-to-noise ratio (the access point's RSSI over the noise floor):
// from kCleanSnr dB every frame gets through at once; from kUsableSnr dB each unicast frame is
// sent twice (one acknowledgement missed) and each received frame arrives after one corrupted
// copy; below it unicast frames fail after kRetryLimit attempts and received frames are lost.
// Group frames are not acknowledged, so they are sent once whatever the signal. A unicast frame
// longer than the RTS threshold is preceded at each attempt by an RTS, which the access point
// answers with a CTS from kUsableSnr dB. Without an association, frames sent fail and none are
// received.
#pragma once

#include <cstdint>

#include "driver/driver_config.h"
#include "driver/ndis_wlan.h"
#include "driver/test_hooks.h"

namespace driver {

inline constexpr int32_t kCleanSnr = 25;
inline constexpr int32_t kUsableSnr = 10;
inline constexpr uint32_t kRetryLimit = 7;

// The rates an access point announces: its configured ones, or its band's usual set.
ByteView ApRates(const AccessPointConfig& accessPoint);
// The rate of a link with the access point at its current signal.
uint32_t NegotiatedRate(const AccessPointConfig& accessPoint, bool radioHt);
// Whether the access point announces WMM, or 802.11n, in its elements (generated or configured).
bool AnnouncesWmm(const AccessPointConfig& accessPoint);
bool AnnouncesHt(const AccessPointConfig& accessPoint);

// The elements the radio generates for an access point's HT and WMM settings.
Bytes GeneratedQualityElements(const AccessPointConfig& accessPoint);

// The radio's counters. Not thread-safe: the radio guards them.
class LinkCounters {
public:
    // One burst of traffic over the link; `link` is the access point joined, null when none.
    void Carry(const test::Traffic& traffic, const AccessPointConfig* link, int32_t noiseFloor,
               uint32_t rtsThreshold, bool encrypted);
    void CountBeacons(uint64_t beacons) { beacons_ += beacons; }
    void CountAuthenticationReject() { ++authentication_rejects_; }
    void CountAssociationReject() { ++association_rejects_; }
    void CountApMismatch() { ++ap_mismatches_; }

    // The answer of a counter OID (general, 802.11 or the maker's link statistics); none for
    // another OID.
    std::optional<Bytes> Query(uint32_t oid) const;
    static bool IsCounterOid(uint32_t oid);

private:
    struct Direction {
        uint64_t ok = 0;
        uint64_t errors = 0;
        uint64_t frames[3] = {};  // by test::Addressing
        uint64_t bytes[3] = {};
    };
    void Count(Statistic statistic, uint64_t amount) {
        statistics_[static_cast<size_t>(statistic)] += amount;
    }
    void Transmit(const test::Traffic& traffic, int32_t snr, uint32_t rtsThreshold);
    void Receive(const test::Traffic& traffic, int32_t snr, bool encrypted);
    static void Delivered(Direction& direction, const test::Traffic& traffic);

    Direction transmit_;
    Direction receive_;
    uint64_t crc_errors_ = 0;
    Statistics statistics_{};
    uint64_t beacons_ = 0;
    uint32_t authentication_rejects_ = 0;
    uint32_t association_rejects_ = 0;
    uint32_t ap_mismatches_ = 0;
};

}  // namespace driver
