/*
 * Maps the adapter's state to an icon resource id in order of precedence: authentication first,
 * then radio off, then no association or signal, then the signal level. All but the first take
 * their picture from the set IconSet picks.
 */
#include "vn_tray_icon_choice.h"

#include <algorithm>

#include "clientcore/clientcore.h"

namespace {

// Per set: radio off, not associated or level 0, levels 1 to 4.
constexpr unsigned kIcons11n[] = {8080, 8079, 8074, 8077, 8078, 8076};
constexpr unsigned kIconsB[] = {8065, 8066, 8060, 8063, 8064, 8062};
constexpr unsigned kIconsA[] = {8073, 8072, 8067, 8070, 8071, 8069};
constexpr unsigned kIconsOther[] = {8052, 8053, 8055, 8056, 8057, 8058};
constexpr unsigned kAuthenticatingIcon = 8054;
constexpr uint32_t kHighestLevel = 4;

// A mode counts only together with its capability; mode 3 without 802.11n support falls through to
// the general set.
const unsigned* IconSet(const VnTrayIconFacts& facts) {
    if (facts.connection_mode == 3 && facts.capability_11n) {
        return kIcons11n;
    }
    if (facts.connection_mode == 1 && facts.capability_b) {
        return kIconsB;
    }
    if (facts.connection_mode == 0 && facts.capability_a) {
        return kIconsA;
    }
    return kIconsOther;
}

}  // namespace

unsigned VnChooseTrayIcon(const VnTrayIconFacts& facts) {
    if (facts.adapter_state == WC_ADAPTER_STATE_AUTH_IN_PROGRESS) {
        return kAuthenticatingIcon;
    }
    const unsigned* icons = IconSet(facts);
    if (facts.radio_status >= WC_RADIO_SW_DISABLED &&
        facts.radio_status <= WC_RADIO_SW_HW_DISABLED) {
        return icons[0];
    }
    if (!facts.associated || facts.level == 0) {
        return icons[1];
    }
    // Levels 1 to 4 sit at indices 2 to 5. In the general set level 3 gives icons[4], 8057, and
    // level 9 is cut to 4 and gives 8058.
    return icons[1 + std::min(facts.level, kHighestLevel)];
}
