#include "vn_rssi_to_percent.h"

#include <algorithm>

int RssiToPercent(int32_t value) {
    if (value >= 30) {
        return 100;
    }
    // Values at or below 0 give 0 whatever their size, so the products below cannot overflow.
    if (value <= 0) {
        return 0;
    }
    const int percent = value < 10 ? value * 75 / 10 : (26 * value - 260) / 20 + 75;
    return std::clamp(percent, 0, 100);
}
