// The notification icon the adapter's state calls for: a set per connection mode and capability,
// a picture per radio, association and signal level, and the authentication picture over all.
#pragma once

#include <cstdint>

struct VnTrayIconFacts {
    uint32_t connection_mode = 0;
    int32_t radio_status = -1;  // 0 on; 1, 2 and 3 off
    bool associated = false;
    uint32_t level = 0;  // signal bars, 0 to 4
    bool capability_a = false;
    bool capability_b = false;
    bool capability_11n = false;
    uint32_t adapter_state = 0;
};

// The icon's resource id. A level above 4 shows as 4, so an odd reading never removes the icon.
unsigned VnChooseTrayIcon(const VnTrayIconFacts& facts);
