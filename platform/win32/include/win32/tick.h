// The millisecond tick count and its test hook.
#pragma once

#include "win32/types.h"

// Milliseconds of a monotonic clock plus the tick offset, modulo 2^32: wraps like Windows'.
DWORD GetTickCount();

// Test hook: GetTickCount answers the clock plus `offset` (modulo 2^32) from now on, in every
// thread. Setting GetTickCount's distance to the wrap, e.g. KrlSetTickOffset(KrlGetTickOffset() +
// (0xFFFFFFFF - GetTickCount()) - 100), makes the count wrap 100 ms later. Default 0.
void KrlSetTickOffset(DWORD offset);
DWORD KrlGetTickOffset();
