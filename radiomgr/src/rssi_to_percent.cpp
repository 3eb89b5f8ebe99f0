/*
 * Scales the signal value with one of two linear formulas, then clamps the result.
 */
#include "rssi_to_percent.h"

#include <algorithm>

int RssiToPercent(int32_t value) {
    int64_t percent = 0;
    if (value >= 30) {
        percent = 100;
    } else if (value < 10) {
        // The 64-bit product cannot overflow; negative values end at 0.
        percent = int64_t{value} * 75 / 10;
    } else {
        // 10 gives 75; 29 gives 494 / 20 + 75 = 99.
        percent = (26 * int64_t{value} - 260) / 20 + 75;
    }
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}
