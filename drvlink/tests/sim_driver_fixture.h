// Tests through libdrvlink.so against the simulated driver: each test starts the driver from a
// configuration file of its own (KRL_DRIVER_CONFIG) and stops it at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "driver/test_hooks.h"
#include "driverif/channel_protocol.h"
#include "drvlink/imd_main.h"

// The name, in the configuration and as UTF-16, of the test adapter with this index.
inline std::string AdapterName(int index) {
    char name[64];
    std::snprintf(name, sizeof name, "{00000000-0000-0000-0000-%012d}", index);
    return name;
}

inline std::u16string AdapterName16(int index) {
    const std::string name = AdapterName(index);
    return std::u16string(name.begin(), name.end());
}

// A simulated adapter's section; more lines may follow it.
inline std::string AdapterSection(int index) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", (index >> 8) & 0xFF, index & 0xFF);
    return "adapter " + AdapterName(index) + "\nmac " + mac + "\ndescription Test adapter " +
           std::to_string(index) + "\nbackend simulated\n";
}

inline std::string Adapters(int count) {
    std::string text;
    for (int index = 1; index <= count; ++index) {
        text += AdapterSection(index);
    }
    return text;
}

class SimDriverTest : public ::testing::Test {
protected:
    ~SimDriverTest() override {
        driver::test::Stop();
        std::remove(config_path_.c_str());
    }

    void StartDriver(const std::string& config) {
        config_path_ =
            ::testing::TempDir() + "drvlink-driver-" + std::to_string(getpid()) + ".conf";
        std::ofstream(config_path_) << config;
        setenv("KRL_DRIVER_CONFIG", config_path_.c_str(), 1);
        driver::test::Stop();
        driver::test::ClearRequestLog();
    }

    static std::vector<driver::test::LoggedRequest> Requests(driver::test::RequestKind kind,
                                                             uint32_t code = 0) {
        std::vector<driver::test::LoggedRequest> requests = driver::test::RequestLog();
        std::erase_if(requests, [&](const driver::test::LoggedRequest& request) {
            return request.kind != kind || request.code != code;
        });
        return requests;
    }

    static std::vector<driver::test::LoggedRequest> Controls(uint32_t code) {
        return Requests(driver::test::RequestKind::Control, code);
    }

    static bool WaitForControl(uint32_t code, const driver::Bytes& input) {
        return driver::test::WaitForRequest(
            [&](const driver::test::LoggedRequest& request) {
                return request.kind == driver::test::RequestKind::Control && request.code == code &&
                       request.input == input;
            },
            std::chrono::seconds(10));
    }

private:
    std::string config_path_;
};

// Releases a drvlink object at the end of a scope.
template <typename Object>
struct Released {
    Object* object;
    ~Released() {
        if (object != nullptr) {
            object->Release();
        }
    }
    Object* operator->() const { return object; }
};
