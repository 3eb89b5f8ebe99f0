// Test support: a clean headless back end per test and the windows of a test destroyed after it.
#pragma once

#include <gtest/gtest.h>

#include "window/afxwin.h"
#include "window/headless.h"
#include "window/window_record.h"

class Headless : public ::testing::Test {
protected:
    void SetUp() override { KrlHeadless().Reset(); }
    void TearDown() override {
        for (HWND window : KrlTopLevelWindows()) {
            DestroyWindow(window);
        }
        KrlHeadless().Reset();
    }
    static KrlHeadlessBackend& Ui() { return KrlHeadless(); }
    static KrlWindowRecord& Record(HWND window) {
        KrlWindowRecord* record = KrlFindWindowRecord(window);
        EXPECT_NE(nullptr, record);
        static KrlWindowRecord none;
        return record != nullptr ? *record : none;
    }
};
