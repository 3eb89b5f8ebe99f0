/*
 * Turns an adapter's readings into a percentage, texts and a yes or no. Each function works from
 * its argument alone and keeps no state, so the order of calls does not matter. A value without a
 * name of its own gives a fallback, not an error: an empty text for the wireless mode, "None" for
 * the encryption.
 */
#include "monitor_texts.h"

#include <algorithm>

#include "clientcore/clientcore.h"
#include "win32/text.h"

namespace guicore {
namespace {

// NDIS encryption statuses (the client's settable values).
constexpr uint32_t kEncryptionWep = 0;
constexpr uint32_t kEncryptionTkip = 4;
constexpr uint32_t kEncryptionAes = 6;

}  // namespace

int QualityOf(int32_t rssi) {
    // -100 dBm and below 0 %, -50 dBm and above 100 %, linear between.
    return std::clamp((rssi + 100) * 2, 0, 100);
}

std::u16string MacText(const std::array<uint8_t, 6>& b) {
    return FormatWide(u"%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

std::u16string RateText(uint32_t kbps) {
    // For 5560 the remainder 560 gives 5 tenths, hence "5.5 Mbps". 65000 leaves none and gives "65
    // Mbps".
    const uint32_t tenths = kbps % 1000 / 100;
    return tenths != 0 ? FormatWide(u"%u.%u Mbps", kbps / 1000, tenths)
                       : FormatWide(u"%u Mbps", kbps / 1000);
}

std::u16string WirelessModeText(uint32_t mode) {
    switch (mode) {
    case WC_WIRELESS_MODE_11A:
        return u"802.11a";
    case WC_WIRELESS_MODE_11B:
        return u"802.11b";
    case WC_WIRELESS_MODE_11G:
        return u"802.11g";
    case WC_WIRELESS_MODE_11N_5:
        return u"802.11an";
    case WC_WIRELESS_MODE_11N_24:
        return u"802.11gn";
    default:
        return {};
    }
}

std::u16string DurationText(std::chrono::seconds duration) {
    // A negative duration is raised to 0 before the cast, which would make it huge. 3725 seconds
    // give "1:02:05".
    const auto total = static_cast<unsigned long long>(std::max<int64_t>(duration.count(), 0));
    return FormatWide(u"%llu:%02llu:%02llu", total / 3600, total / 60 % 60, total % 60);
}

std::u16string EncryptionText(uint32_t encryption) {
    switch (encryption) {
    case kEncryptionWep:
        return u"WEP";
    case kEncryptionTkip:
        return u"TKIP";
    case kEncryptionAes:
        return u"AES";
    default:
        return u"None";
    }
}

bool HasIntegrityCheck(uint32_t encryption) {
    return encryption == kEncryptionTkip || encryption == kEncryptionAes;
}

}  // namespace guicore
