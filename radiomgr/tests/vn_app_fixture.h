// The fixture of tests that start the utility headless: the utility's trace goes to a fresh file
// and the simulated driver starts anew for each test.
#pragma once

#include <filesystem>

#include "driver/test_hooks.h"
#include "vn_test_support.h"
#include "window_testing/headless_fixture.h"

namespace vn_testing {

class AppFixture : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        TraceToFile();
        driver::test::Stop();
        std::filesystem::remove(TraceFile());
    }
    void TearDown() override {
        Headless::TearDown();
        driver::test::Stop();
    }
};

}  // namespace vn_testing
