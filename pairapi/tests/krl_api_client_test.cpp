// A client process creates KrlApi through the registry and drives it against the simulated
// driver, once for each branch of the configured Windows version.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "registry_testing/child_process.h"
#include "registry_testing/temp_registry.h"

namespace {

std::string Adapter(int index, const std::string& description) {
    char text[160];
    std::snprintf(
        text, sizeof text,
        "adapter {00000000-0000-0000-0000-%012d}\ndescription %s\nmac 02:00:00:00:00:%02d\n"
        "backend simulated\n",
        index, description.c_str(), index);
    return text;
}

// Four wireless adapters (one of them NDIS 6, one the maker's) and a wired one.
std::string DriverConfig() {
    return "device ZUZORERI\ndevice DRVLINK\n" + Adapter(1, "Intel Wireless") +
           Adapter(2, "Wired") + "wireless no\n" + Adapter(3, "Other Wireless") +
           Adapter(4, "VELTRIX Wireless") +
           "oid 0xFF00001D hex:EC17\n"
           "oid 0x00010101 hex:0101010014010100010024FF\n"
           "oid 0x00010110 u32:0x0501\n"
           "oid 0xFF240001 hex:00\n" +
           Adapter(5, "Other NDIS6") + "ndis_version 0x0600\n";
}

class KrlApiClient : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        // Loading the server registers it in the test's registry.
        ASSERT_NE(dlopen(PAIRAPI_LIBRARY, RTLD_NOW), nullptr) << dlerror();
    }
};

TEST_P(KrlApiClient, DrivesTheSimulatedDriverThroughTheRegisteredServer) {
    const std::string system = GetParam();
    const std::string config =
        "/tmp/pairapi-client-" + system + "-" + std::to_string(getpid()) + ".conf";
    std::ofstream(config) << DriverConfig();
    ChildProcess client(
        KRL_API_DRIVER_CLIENT, {system},
        {{"KRL_DRIVER_CONFIG", config}, {"KRL_WINVER", system == "xp" ? "5.1.2600" : "6.0.6000"}});
    ASSERT_TRUE(client.Started());
    EXPECT_EQ(client.Wait(), 0);
    std::remove(config.c_str());
}

INSTANTIATE_TEST_SUITE_P(Systems, KrlApiClient, ::testing::Values("xp", "vista"));

}  // namespace
