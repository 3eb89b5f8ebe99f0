// The signal value as a percentage for the utility's displays.
#pragma once

#include <cstdint>

// 0 to 100 for a signal value in dB: 100 from 30, a steep rise to 75 below 10, and a gentle one
// from 75 to 99 between. Integer arithmetic, fractions dropped.
int RssiToPercent(int32_t value);
