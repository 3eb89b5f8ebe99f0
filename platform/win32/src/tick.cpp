// GetTickCount on the monotonic clock, with the test offset.
#include <atomic>
#include <ctime>

#include "win32/tick.h"

namespace {
std::atomic<DWORD> g_tick_offset{0};
}

DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(milliseconds) + g_tick_offset.load();
}

void KrlSetTickOffset(DWORD offset) {
    g_tick_offset.store(offset);
}

DWORD KrlGetTickOffset() {
    return g_tick_offset.load();
}
