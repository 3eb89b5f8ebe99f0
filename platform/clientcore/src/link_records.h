// The records the library builds from the driver's answers for the monitors: a scanned network as
// WcBSSID, and the statistics records from the general, 802.11 and the maker's link counters.
#pragma once

#include <functional>
#include <optional>

#include "clientcore/clientcore.h"
#include "scan_list.h"

namespace clientcore {

// Asks the driver for one OID; none when it does not answer.
using OidQuery = std::function<std::optional<driver::Bytes>(uint32_t oid)>;

WcBSSID ToBssid(const ScanEntry& entry);

// None when the driver answers no general counter. Counters it does not answer read 0.
std::optional<WcDriverStatistics> ReadStatistics(const OidQuery& query);
std::optional<WcDriverStatisticData2> ReadStatisticsData2(const OidQuery& query);

}  // namespace clientcore
