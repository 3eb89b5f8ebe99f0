/*
 * Gives the regulatory domain and last 2.4 GHz channel for a country code, and tests a channel
 * number against that limit. The lookup compares codes exactly, so "US" is found but "us" gives
 * nullopt.
 */
#include "driver/regulatory.h"

#include <algorithm>
#include <iterator>

#include "driver/ndis_wlan.h"

namespace driver {
namespace {

struct CountryRule {
    std::string_view country;
    Regulation regulation;
};

constexpr Regulation kFcc{kRegulatoryDomainFcc, 11};
constexpr Regulation kEtsi{kRegulatoryDomainEtsi, 13};
constexpr Regulation kMkk{kRegulatoryDomainMkk, 14};

constexpr CountryRule kCountries[] = {
    {"AT", kEtsi}, {"BE", kEtsi}, {"CA", kFcc},  {"CH", kEtsi}, {"DE", kEtsi},
    {"DK", kEtsi}, {"ES", kEtsi}, {"FI", kEtsi}, {"FR", kEtsi}, {"GB", kEtsi},
    {"IE", kEtsi}, {"IT", kEtsi}, {"JP", kMkk},  {"MX", kFcc},  {"NL", kEtsi},
    {"NO", kEtsi}, {"PT", kEtsi}, {"SE", kEtsi}, {"TW", kFcc},  {"US", kFcc},
};

}  // namespace

std::optional<Regulation> RegulationOf(std::string_view country) {
    auto found = std::find_if(std::begin(kCountries), std::end(kCountries),
                              [&](const CountryRule& rule) { return rule.country == country; });
    if (found == std::end(kCountries))
        return std::nullopt;
    return found->regulation;
}

// Only channels below 32 are limited: under kFcc channel 11 passes and 12 fails, while 36 passes
// under every regulation.
bool Permits(const Regulation& regulation, uint8_t channel) {
    return channel >= 32 || channel <= regulation.last24Channel;
}

}  // namespace driver
