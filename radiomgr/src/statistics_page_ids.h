// Resource ids of the Diagnostics page and the Advanced Statistics dialog.
#pragma once

namespace statistics_page {

inline constexpr int kDialog = 147;
inline constexpr int kAdvancedDialog = 137;

inline constexpr int kAdapterInformation = 1162;
inline constexpr int kAdvancedStatistics = 1144;
inline constexpr int kClientManagedTest = 1182;
inline constexpr int kNetworkManagedTest = 1222;
inline constexpr int kNoCtsFrames = 1061;  // counter 8 minus counter 20

}  // namespace statistics_page
