// The configuration format: what a valid file gives, and the first fault of an invalid one.
#include "driver/driver_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "hex.h"

namespace driver {
namespace {

using testing::Hex;

TEST(DriverConfig, FullFileWithDefaults) {
    const char* text = R"(# two devices, two adapters
device ZUZORERI
device GAVEX global

adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}
  description Wireless LAN Card Ä
  mac 00:11:22:33:44:55
  oid 0x00010110 u32:0x00050001
  oid 0xFF00001D hex:EC17 0000
  oid 0x0D010102 hex:

adapter {B}
  symbolic_name \DEVICE\Bee
  mac 02-00-00-00-00-0B
  ndis_version 0x0600
  wireless no
  backend bridge veth-krl1
  netns krl-ns1
)";
    std::string error;
    std::optional<DriverConfig> config = ParseDriverConfig(text, error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->devices, (std::vector<DeviceConfig>{{u"ZUZORERI", false}, {u"GAVEX", true}}));
    ASSERT_EQ(config->adapters.size(), 2u);

    const AdapterConfig& first = config->adapters[0];
    EXPECT_EQ(first.name, u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(first.description, u"Wireless LAN Card \u00c4");
    EXPECT_EQ(first.symbolicName, u"\\DEVICE\\{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(first.mac, (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(first.ndisVersion, 0x0501);
    EXPECT_TRUE(first.wireless);
    EXPECT_EQ(first.backend, AdapterBackend::Simulated);
    EXPECT_EQ(first.oids, (std::map<uint32_t, Bytes>{
                              {0x00010110, Hex("01000500")}, {0xFF00001D, Hex("EC170000")}, {0x0D010102, {}}}));

    const AdapterConfig& second = config->adapters[1];
    EXPECT_EQ(second.symbolicName, u"\\DEVICE\\Bee");
    EXPECT_EQ(second.ndisVersion, 0x0600);
    EXPECT_FALSE(second.wireless);
    EXPECT_EQ(second.backend, AdapterBackend::Bridge);
    EXPECT_EQ(second.interfaceName, "veth-krl1");
    EXPECT_EQ(second.netns, "krl-ns1");
}

TEST(DriverConfig, WithoutDeviceLinesTheDeviceIsGavex) {
    std::string error;
    std::optional<DriverConfig> config = ParseDriverConfig("# nothing else\n", error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->devices, (std::vector<DeviceConfig>{{u"GAVEX", false}}));
    EXPECT_TRUE(config->adapters.empty());
}

TEST(DriverConfig, FirstFaultIsReportedWithItsLine) {
    const std::string adapter = "adapter {A}\nmac 00:11:22:33:44:55\n";
    struct Row {
        std::string text;
        std::string error;
    };
    const Row rows[] = {
        {"colour blue\n", "line 1: 'colour' is not a known key"},
        {"mac 00:11:22:33:44:55\n", "line 1: 'mac' belongs in an adapter section"},
        {adapter + "device X\n", "line 3: 'device' belongs before the first adapter"},
        {"device X local\n", "line 1: device: only 'global' may follow the name"},
        {"adapter\n", "line 1: adapter: expected its name"},
        {adapter + "adapter {A}\n", "line 3: adapter: '{A}' given twice"},
        {"\nadapter {A}\ndescription x\n", "line 2: adapter {A}: no mac given"},
        {adapter + "mac 00:11:22:33:44:55\n", "line 3: 'mac' given twice for this adapter"},
        {"adapter {A}\nmac 00:11:22:33:44\n", "line 2: mac: expected six hex bytes"},
        {"adapter {A}\nmac 00:11:22:33:44:5G\n", "line 2: mac: expected six hex bytes"},
        {adapter + "ndis_version 0x10000\n", "line 3: ndis_version: expected a 16-bit number"},
        {adapter + "ndis_version -1\n", "line 3: ndis_version: expected a 16-bit number"},
        {adapter + "wireless maybe\n", "line 3: wireless: expected yes or no"},
        {adapter + "backend bridge\n", "line 3: backend: expected 'simulated' or 'bridge'"},
        {adapter + "backend bridge ../etc\n", "line 3: backend: expected 'simulated' or 'bridge'"},
        {adapter + "backend bridge a-very-long-interface\n", "line 3: backend: expected 'simulated' or 'bridge'"},
        {adapter + "netns ../../proc/1/ns/net\n", "line 3: netns: expected a network namespace name"},
        {adapter + "netns ns1\n", "line 1: adapter {A}: netns needs the bridge backend"},
        {adapter + "oid 0x10110 u32:0x100000000\n", "line 3: oid: expected an OID number"},
        {adapter + "oid 0x10110 hex:ABC\n", "line 3: oid: expected an OID number"},
        {adapter + "oid 0x10110 0102\n", "line 3: oid: expected an OID number"},
        {adapter + "oid 0x10110 u32:1\noid 65808 u32:2\n", "line 4: oid: 65808 given twice"},
        {adapter + "description " + std::string(257, 'x') + "\n", "line 3: description: expected UTF-8 text"},
        {adapter + "description bad \xC3\x28 byte\n", "line 3: description: expected UTF-8 text"},
        {"adapter " + std::string(250, 'n') + "\nmac 00:11:22:33:44:55\n",
         "line 1: adapter " + std::string(250, 'n') + ": the default symbolic name is longer than 256 characters"},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(ParseDriverConfig(row.text, error)) << row.text;
        EXPECT_TRUE(error.starts_with(row.error)) << "got: " << error << "\nwanted: " << row.error;
    }
}

TEST(DriverConfig, LoadNamesTheFileInItsErrors) {
    std::string error;
    EXPECT_FALSE(LoadDriverConfig("/nonexistent/krl-driver.conf", error));
    EXPECT_EQ(error, "/nonexistent/krl-driver.conf: cannot be read");

    auto path = std::filesystem::temp_directory_path() / ("krl-config-" + std::to_string(getpid()) + ".conf");
    std::ofstream(path) << "adapter {A}\nbackend simulated\n";
    EXPECT_FALSE(LoadDriverConfig(path.string(), error));
    EXPECT_EQ(error, path.string() + ": line 1: adapter {A}: no mac given");
    std::ofstream(path, std::ios::trunc) << "";
    EXPECT_TRUE(LoadDriverConfig(path.string(), error)) << error;
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace driver
