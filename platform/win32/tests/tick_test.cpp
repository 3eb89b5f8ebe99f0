// GetTickCount and its offset across the 32-bit wrap.
#include <gtest/gtest.h>

#include "win32/thread.h"
#include "win32/tick.h"

namespace {

class Tick : public ::testing::Test {
protected:
    ~Tick() override { KrlSetTickOffset(0); }
};

TEST_F(Tick, OffsetCarriesTheCountAcrossTheWrap) {
    // 50 ms before the wrap.
    KrlSetTickOffset(KrlGetTickOffset() + (0xFFFFFFFFu - GetTickCount()) - 50);
    const DWORD before = GetTickCount();
    EXPECT_GT(before, 0xFFFFFF00u);
    DWORD now = before;
    for (int i = 0; i < 5000 && now >= before; ++i) {
        Sleep(1);
        now = GetTickCount();
    }
    ASSERT_LT(now, before) << "the count did not wrap";
    // Unsigned differences stay right across the wrap, as callers compute elapsed time.
    EXPECT_GE(static_cast<DWORD>(now - before), 50u);
    EXPECT_LT(static_cast<DWORD>(now - before), 5000u);
}

TEST_F(Tick, OffsetShiftsTheCount) {
    const DWORD base = GetTickCount();
    KrlSetTickOffset(0x80000000u);
    EXPECT_EQ(0x80000000u, KrlGetTickOffset());
    const DWORD shifted = GetTickCount();
    EXPECT_LT(static_cast<DWORD>(shifted - base - 0x80000000u), 1000u);
}

}  // namespace
