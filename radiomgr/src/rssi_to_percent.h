// The signal percentage the utility shows for a signal value in dB.
#pragma once

#include <cstdint>

// 100 from 30 up, v * 75 / 10 below 10, else (26 v - 260) / 20 + 75; limited to 0..100.
int RssiToPercent(int32_t value);
