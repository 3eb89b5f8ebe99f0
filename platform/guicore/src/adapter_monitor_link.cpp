// The adapter monitor's getters of the link's details, the scan and the counters.
#include <algorithm>

#include "monitor_answers.h"
#include "monitor_texts.h"

namespace {

// Given for every association, because GetChannelWidthInfo reads nothing from the sample it is
// handed.
constexpr int kChannelWidth20 = 1;
constexpr int kMimoPowerSaveOff = 2;

// With a base of 100, a total of 130 gives 30. A total of 20 is below that base and is given whole
// as 20, because the unsigned subtraction would wrap round to a huge count.
uint64_t Since(uint64_t total, uint64_t base) {
    return total >= base ? total - base : total;  // a smaller total: the driver started again
}

// Works counter by counter, so a counter that has fallen below its base gives its own total while
// the others still have their base taken off.
WcDriverStatistics Since(const WcDriverStatistics& total, const WcDriverStatistics& base) {
    WcDriverStatistics counts;
    for (size_t i = 0; i < counts.counters.size(); ++i) {
        counts.counters[i] = Since(total.counters[i], base.counters[i]);
    }
    return counts;
}

WcDriverStatisticData2 Since(const WcDriverStatisticData2& total,
                             const WcDriverStatisticData2& base) {
    // The 32-bit fields are widened to 64 bits for the uint64_t overload of Since. Narrowing the
    // result back loses nothing, because it is never larger than the total it came from.
    const auto since32 = [](uint32_t t, uint32_t b) {
        return static_cast<uint32_t>(Since(t, b));
    };
    WcDriverStatisticData2 counts;
    counts.rateMismatches = since32(total.rateMismatches, base.rateMismatches);
    counts.apMismatches = since32(total.apMismatches, base.apMismatches);
    counts.associationTimeouts = since32(total.associationTimeouts, base.associationTimeouts);
    counts.authenticationTimeouts =
        since32(total.authenticationTimeouts, base.authenticationTimeouts);
    counts.ckipMicErrors = Since(total.ckipMicErrors, base.ckipMicErrors);
    counts.ckipMicOk = Since(total.ckipMicOk, base.ckipMicOk);
    counts.micErrors = Since(total.micErrors, base.micErrors);
    counts.micOk = Since(total.micOk, base.micOk);
    return counts;
}

// The reading in `slot` into `out`, or `missing` when the driver did not answer it.
template <typename T>
WgStatus Give(const std::optional<T>& slot, T* out, WgStatus missing) {
    // Tested before the slot, so a null `out` is a failure even when `missing` would have been the
    // answer.
    if (out == nullptr) {
        return WG_STATUS_FAILURE;
    }
    if (!slot) {
        return missing;
    }
    *out = *slot;
    return WG_STATUS_SUCCESS;
}

}  // namespace

// The joined network's mode as the scan lists it, an 802.11n network's taken down to its band's
// older mode when the adapter does not do 802.11n; 0 when the scan does not list it. Under the
// lock.
uint32_t WgAdapterMonitor::AssociationMode() const {
    if (!last_.networks || !last_.radio.associated) {
        return 0;
    }
    // Matched by the access point's address, not by the network name, because several access
    // points can share one name.
    const auto joined = std::find_if(
        last_.networks->begin(), last_.networks->end(),
        [&](const WcBSSID& network) { return network.macAddress.Bytes() == last_.radio.bssid; });
    if (joined == last_.networks->end()) {
        return 0;
    }
    // An adapter without 802.11n reports the 5 GHz kind as 802.11a and, below, the 2.4 GHz kind as
    // 802.11g. The other modes pass through unchanged.
    if (!ht_ && joined->wirelessMode == WC_WIRELESS_MODE_11N_5) {
        return WC_WIRELESS_MODE_11A;
    }
    if (!ht_ && joined->wirelessMode == WC_WIRELESS_MODE_11N_24) {
        return WC_WIRELESS_MODE_11G;
    }
    return joined->wirelessMode;
}

// The sample's value is given with its sign turned, so 95 becomes -95. A value of 0 stands for no
// reading and is answered as not supported, and `noise` is then left as it was.
WgStatus WgAdapterMonitor::GetNoiseFloor(int* noise) {
    return Answered([&](const WcRadioSample& s) {
        if (noise == nullptr) {
            return WG_STATUS_FAILURE;
        }
        if (s.noiseFloor == 0) {
            return WG_STATUS_NOT_SUPPORTED;
        }
        *noise = -s.noiseFloor;
        return WG_STATUS_SUCCESS;
    });
}

// Takes the lock itself instead of going through Answered, which would return before the first
// sample without setting the outputs. Success with `valid` at 0 means that a sample was taken but
// holds no scan list.
WgStatus WgAdapterMonitor::GetBssidList(std::vector<WcBSSID>& list, int* valid) {
    // The caller's list and flag are always set: empty and 0 without a list.
    const std::lock_guard lock(mutex_);
    // The caller gets a copy of its own, which later samples cannot change once the lock is
    // released.
    list = last_.networks.value_or(std::vector<WcBSSID>{});
    if (valid != nullptr) {
        *valid = last_.networks ? 1 : 0;
    }
    return sampled_ ? WG_STATUS_SUCCESS : WG_STATUS_NOT_READY;
}

WgStatus WgAdapterMonitor::GetAPName(std::u16string* /*text*/) {
    return WG_STATUS_NOT_SUPPORTED;
}

WgStatus WgAdapterMonitor::GetAPIPAddress(std::u16string* /*text*/) {
    return WG_STATUS_NOT_SUPPORTED;
}

WgStatus WgAdapterMonitor::GetUpTime(std::u16string* text) {
    return AnsweredAssociated([&](const WcRadioSample&) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = guicore::DurationText(std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - associated_since_));
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetExtChannel(std::u16string* /*text*/) {
    return WG_STATUS_NOT_SUPPORTED;
}

WgStatus WgAdapterMonitor::GetExtFrequency(std::u16string* /*text*/) {
    return WG_STATUS_NOT_SUPPORTED;
}

WgStatus WgAdapterMonitor::GetChannelWidthInfo(int* width) {
    return AnsweredAssociated([&](const WcRadioSample&) {
        if (width == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *width = kChannelWidth20;
        return WG_STATUS_SUCCESS;
    });
}

// The rates are readable whenever the radio is: "0 Mbps" while nothing is sent or received (the
// tray tells a disabled interface by a receive rate it cannot read).
WgStatus WgAdapterMonitor::GetTxRate(std::u16string* text) {
    // Answered is enough here, since a radio that is not associated still has a rate to report. It
    // is given as 0 then, whatever rate the sample holds.
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = guicore::RateText(s.associated ? s.txRateKbps : 0);
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetRxRate(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = guicore::RateText(s.associated ? s.rxRateKbps : 0);  // 0 until a frame arrives
        return WG_STATUS_SUCCESS;
    });
}

// Judged from the encryption status alone: TKIP and AES give "MIC", and every other status, WEP
// among them, gives "None".
WgStatus WgAdapterMonitor::GetCKIP(std::u16string* text) {
    return AnsweredAssociated([&](const WcRadioSample& s) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = guicore::HasIntegrityCheck(s.encryption) ? u"MIC" : u"None";
        return WG_STATUS_SUCCESS;
    });
}

// Succeeds with 0 while not associated, where the getters built on AnsweredAssociated would say
// not ready. Any nonzero qos of the sample is brought to 1.
WgStatus WgAdapterMonitor::GetQosInfo(int* qos) {
    return Answered([&](const WcRadioSample& s) {
        if (qos == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *qos = s.associated && s.qos != 0 ? 1 : 0;
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetTransmitPower(std::u16string* /*text*/) {
    return WG_STATUS_NOT_SUPPORTED;
}

WgStatus WgAdapterMonitor::GetMIMOPowerSaveMode(int* mode) {
    return AnsweredAssociated([&](const WcRadioSample&) {
        if (mode == nullptr) {
            return WG_STATUS_FAILURE;
        }
        // AssociationMode takes no lock of its own and relies on the one Answered holds around
        // this lambda. Its 0 for a network the scan does not list ends as not supported here,
        // while GetWirelessMode answers not ready for it.
        const uint32_t wireless = AssociationMode();
        if (wireless != WC_WIRELESS_MODE_11N_5 && wireless != WC_WIRELESS_MODE_11N_24) {
            return WG_STATUS_NOT_SUPPORTED;  // an association without 802.11n has no MIMO
        }
        *mode = kMimoPowerSaveOff;  // the radio's single stream never sleeps its chains
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetIsCckmEnabled(int* enabled) {
    return Answered([&](const WcRadioSample&) {
        if (enabled == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *enabled = 0;  // the client does no fast roaming key management
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetIsMfpEnabled(int* enabled) {
    return Answered([&](const WcRadioSample&) {
        if (enabled == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *enabled = 0;  // management frames are never protected
        return WG_STATUS_SUCCESS;
    });
}

// A domain the driver did not answer is reported as not supported, whereas GetSmeStatus reports
// its own missing reading as a failure. Both read last_ inside the lambda, where the lock is held.
WgStatus WgAdapterMonitor::GetRegulatoryDomain(uint32_t* domain) {
    return Answered(
        [&](const WcRadioSample&) { return Give(last_.domain, domain, WG_STATUS_NOT_SUPPORTED); });
}

WgStatus WgAdapterMonitor::GetWirelessMode(std::u16string* text) {
    return AnsweredAssociated([&](const WcRadioSample&) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        // Kept in a local until it is known not to be empty, so the caller's text stays as it was
        // when there is no mode to name.
        std::u16string mode = guicore::WirelessModeText(AssociationMode());
        if (mode.empty()) {
            return WG_STATUS_NOT_READY;  // the scan does not list the network joined
        }
        *text = std::move(mode);
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetSmeStatus(uint32_t* state) {
    return Answered(
        [&](const WcRadioSample&) { return Give(last_.adapterState, state, WG_STATUS_FAILURE); });
}

// Copies the driver's totals out and, while the cumulative setting is 0 and a base reading exists,
// turns the copy into counts since that base: 500 over a base of 480 gives 20. Without a base the
// plain totals are given. The sample and the base stay unchanged, so asking again does not
// subtract twice.
WgStatus WgAdapterMonitor::GetDriverStatistics(WcDriverStatistics* statistics) {
    return Answered([&](const WcRadioSample&) {
        const WgStatus status = Give(last_.statistics, statistics, WG_STATUS_FAILURE);
        // The status has to be tested first, because after a failure `statistics` may be null or
        // never filled.
        if (status == WG_STATUS_SUCCESS && state_.GetCumulative() == 0 && base_statistics_) {
            *statistics = Since(*statistics, *base_statistics_);
        }
        return status;
    });
}

// Follows the same rule as GetDriverStatistics but with a base reading of its own, so the lack of
// one base does not affect the other getter.
WgStatus WgAdapterMonitor::GetDriverStatisticsData2(WcDriverStatisticData2* data) {
    return Answered([&](const WcRadioSample&) {
        const WgStatus status = Give(last_.data2, data, WG_STATUS_FAILURE);
        if (status == WG_STATUS_SUCCESS && state_.GetCumulative() == 0 && base_data2_) {
            *data = Since(*data, *base_data2_);
        }
        return status;
    });
}
