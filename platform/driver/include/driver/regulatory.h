// The countries the radio knows and what their regulations allow: the regulatory domain and the
// highest channel of the 2.4 GHz band (the 5 GHz channels are allowed everywhere).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace driver {

struct Regulation {
    uint32_t domain = 0;  // kRegulatoryDomain*
    uint8_t last24Channel = 13;
};

// The regulation of a country given by its two upper-case ISO 3166 letters; none for a country
// the radio does not know.
std::optional<Regulation> RegulationOf(std::string_view country);

// Whether a channel may be used under the regulation.
bool Permits(const Regulation& regulation, uint8_t channel);

}  // namespace driver
