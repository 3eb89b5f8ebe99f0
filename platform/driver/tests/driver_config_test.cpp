// The configuration format: what a valid file gives, and the first fault of an invalid one.
#include "driver/driver_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "hex_testing/hex.h"

namespace driver {
namespace {

using krltest::Hex;

// The first adapter leaves out every optional key except description and oid, so it shows the
// defaults, and the second sets the others. The second also writes its mac with dashes, which must
// parse as well as colons.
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
    // Devices keep the file's order, and the flag is true only for the line that ends in "global".
    EXPECT_EQ(config->devices, (std::vector<DeviceConfig>{{u"ZUZORERI", false}, {u"GAVEX", true}}));
    ASSERT_EQ(config->adapters.size(), 2u);

    const AdapterConfig& first = config->adapters[0];
    EXPECT_EQ(first.name, u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    // The two UTF-8 bytes of the last letter become one UTF-16 unit, U+00C4, and the spaces inside
    // the value are kept.
    EXPECT_EQ(first.description, u"Wireless LAN Card \u00c4");
    EXPECT_EQ(first.symbolicName, u"\\DEVICE\\{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(first.mac, (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(first.ndisVersion, 0x0501);
    EXPECT_TRUE(first.wireless);
    EXPECT_EQ(first.backend, AdapterBackend::Simulated);
    // A u32 value is stored little-endian: 0x00050001 becomes the bytes 01 00 05 00. A hex value
    // keeps the order written and may contain spaces, and "hex:" with nothing after it is a valid
    // empty value, not a missing one.
    EXPECT_EQ(first.oids,
              (std::map<uint32_t, Bytes>{
                  {0x00010110, Hex("01000500")}, {0xFF00001D, Hex("EC170000")}, {0x0D010102, {}}}));

    const AdapterConfig& second = config->adapters[1];
    // The file's text is a raw string, so its single backslashes are taken as they stand and match
    // the escaped ones here.
    EXPECT_EQ(second.symbolicName, u"\\DEVICE\\Bee");
    EXPECT_EQ(second.ndisVersion, 0x0600);
    EXPECT_FALSE(second.wireless);
    // The backend line carries two facts: the word "bridge" selects the backend and the word after
    // it becomes the interface name.
    EXPECT_EQ(second.backend, AdapterBackend::Bridge);
    EXPECT_EQ(second.interfaceName, "veth-krl1");
    EXPECT_EQ(second.netns, "krl-ns1");
}

// Three adapters cover the radio keys: the first sets most of them and has two access points, the
// second switches things off, and the third gives only a mac and so shows the defaults.
// Indentation is for the reader; a key belongs to the section opened last.
TEST(DriverConfig, RadioAndAccessPointSections) {
    const char* text = R"(adapter {A}
  mac 00:11:22:33:44:55
  driver_id 0x17EC
  capabilities open/disabled wpa2psk/aes
  wmm yes
  noise_floor -90
  country DE
  rts_threshold 500
  access_point 02:00:00:00:01:01
    ssid Café Net
    channel 36
    rssi -67
    privacy yes
    key correct horse
    rates hex:8C 12 98
    ie hex:30 02 0100
    ie hex:DD05 0050F204 AA
    wmm yes
    ht yes
  access_point 02-00-00-00-01-02
    ssid Open
    mode ibss
adapter {B}
  mac 00:11:22:33:44:66
  driver_id 0x1234
  announced_ies no
  capabilities none
  autoconf no
adapter {C}
  mac 00:11:22:33:44:77
)";
    std::string error;
    std::optional<DriverConfig> config = ParseDriverConfig(text, error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->adapters.size(), 3u);

    const RadioConfig& first = config->adapters[0].radio;
    EXPECT_EQ(first.driverId, 0x17EC);
    EXPECT_TRUE(first.announcedIes);  // with driver_id unless said otherwise
    // Each pair becomes two numbers in the file's order: open/disabled gives {0, 1} and
    // wpa2psk/aes gives {7, 6}.
    EXPECT_EQ(first.capabilities, (std::vector<AuthEncryption>{{0, 1}, {7, 6}}));
    EXPECT_TRUE(first.wmm);
    EXPECT_EQ(first.noiseFloor, -90);
    EXPECT_EQ(first.country, "DE");
    EXPECT_EQ(first.rtsThreshold, 500u);
    ASSERT_EQ(first.accessPoints.size(), 2u);
    // The expected access point is built whole and compared at once, so a key stored in the wrong
    // field fails the test as well.
    AccessPointConfig full;
    full.bssid = {0x02, 0, 0, 0, 0x01, 0x01};
    // The accented letter takes two bytes in the UTF-8 file but one in the SSID, so "Café Net" is
    // 8 bytes long here and not 9.
    full.ssid = {'C', 'a', 'f', 0xE9, ' ', 'N', 'e', 't'};  // Windows-1252
    full.channel = 36;
    full.rssi = -67;
    full.privacy = true;
    // The key runs to the end of its line, so the space between the words is part of it.
    full.key = {'c', 'o', 'r', 'r', 'e', 'c', 't', ' ', 'h', 'o', 'r', 's', 'e'};
    full.rates = Hex("8C1298");
    // Repeated ie lines are joined in the file's order: 4 bytes from the first and 7 from the
    // second give 11. Unlike ssid, the key may therefore occur more than once.
    full.elements = Hex("30020100 DD050050F204AA");
    // The text says "wmm yes" twice: before the first access_point it sets the adapter's own flag,
    // after it the access point's.
    full.wmm = true;
    full.ht = true;
    EXPECT_EQ(first.accessPoints[0], full);
    AccessPointConfig defaults;
    defaults.bssid = {0x02, 0, 0, 0, 0x01, 0x02};
    defaults.ssid = {'O', 'p', 'e', 'n'};
    defaults.infrastructure = false;
    EXPECT_EQ(first.accessPoints[1], defaults);
    // These two lines pin the defaults of the structure itself. Together with the comparison above
    // they show that an access point without channel and rssi lines gets 6 and -50.
    EXPECT_EQ(defaults.channel, 6);
    EXPECT_EQ(defaults.rssi, -50);

    const RadioConfig& second = config->adapters[1].radio;
    EXPECT_EQ(second.driverId, 0x1234);
    // An explicit "no" wins over the default that a driver_id line would otherwise bring.
    EXPECT_FALSE(second.announcedIes);
    // "none" gives no list at all, which differs from leaving the key out: the third adapter then
    // gets DefaultCapabilities.
    EXPECT_EQ(second.capabilities, std::nullopt);
    EXPECT_FALSE(second.autoConfig);
    EXPECT_TRUE(first.autoConfig);

    const RadioConfig& third = config->adapters[2].radio;
    EXPECT_EQ(third.driverId, std::nullopt);
    // Without a driver_id the flag defaults to false, the opposite of the first adapter.
    EXPECT_FALSE(third.announcedIes);
    EXPECT_EQ(third.capabilities, DefaultCapabilities());
    EXPECT_FALSE(third.wmm);
    EXPECT_EQ(third.noiseFloor, -95);
    EXPECT_EQ(third.country, "");
    // The default is also the largest value accepted, since the fault table below refuses 2348.
    EXPECT_EQ(third.rtsThreshold, 2347u);
    EXPECT_EQ(DefaultCapabilities().size(), 11u);
    EXPECT_TRUE(third.accessPoints.empty());
}

TEST(DriverConfig, WithoutDeviceLinesTheDeviceIsGavex) {
    std::string error;
    // A file with only a comment is valid. It gives one device that isn't global, and no adapters.
    std::optional<DriverConfig> config = ParseDriverConfig("# nothing else\n", error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->devices, (std::vector<DeviceConfig>{{u"GAVEX", false}}));
    EXPECT_TRUE(config->adapters.empty());
}

TEST(DriverConfig, FirstFaultIsReportedWithItsLine) {
    const std::string adapter = "adapter {A}\nmac 00:11:22:33:44:55\n";
    // The error is only the beginning of the expected message, so a row can leave out the rest of
    // a long explanation.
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
        {adapter + "backend bridge a-very-long-interface\n",
         "line 3: backend: expected 'simulated' or 'bridge'"},
        {adapter + "netns ../../proc/1/ns/net\n",
         "line 3: netns: expected a network namespace name"},
        {adapter + "netns ns1\n", "line 1: adapter {A}: netns needs the bridge backend"},
        {adapter + "oid 0x10110 u32:0x100000000\n", "line 3: oid: expected an OID number"},
        {adapter + "oid 0x10110 hex:ABC\n", "line 3: oid: expected an OID number"},
        {adapter + "oid 0x10110 0102\n", "line 3: oid: expected an OID number"},
        {adapter + "oid 0x10110 u32:1\noid 65808 u32:2\n", "line 4: oid: 65808 given twice"},
        {adapter + "description " + std::string(257, 'x') + "\n",
         "line 3: description: expected UTF-8 text"},
        {adapter + "description bad \xC3\x28 byte\n", "line 3: description: expected UTF-8 text"},
        {adapter + "access_point 02:00:00:00:01:01\nmac 00:11:22:33:44:66\n",
         "line 4: 'mac' belongs before the adapter's first access_point"},
        {adapter + "ssid Net\n", "line 3: 'ssid' belongs in an access_point section"},
        {"access_point 02:00:00:00:01:01\n",
         "line 1: 'access_point' belongs in an adapter section"},
        {adapter + "access_point 02:00:00:00:01\n", "line 3: access_point: expected its BSSID"},
        {adapter + "wireless no\naccess_point 02:00:00:00:01:01\n",
         "line 4: access_point: the adapter is not wireless"},
        {adapter + "access_point 02:00:00:00:01:01\nssid A\naccess_point 02:00:00:00:01:01\n",
         "line 5: access_point: 02:00:00:00:01:01 given twice for this adapter"},
        {adapter + "access_point 02:00:00:00:01:01\nchannel 1\n",
         "line 3: access_point 02:00:00:00:01:01: no ssid given"},
        {adapter + "access_point 02:00:00:00:01:01\nchannel 1\nadapter {B}\n",
         "line 3: access_point 02:00:00:00:01:01: no ssid given"},
        {adapter + "access_point 02:00:00:00:01:01\nssid A\nssid B\n",
         "line 5: 'ssid' given twice for this access point"},
        {adapter + "access_point 02:00:00:00:01:01\nssid " + std::string(33, 's') + "\n",
         "line 4: ssid: expected 1 to 32"},
        {adapter + "access_point 02:00:00:00:01:01\nssid \xE2\x82\xAC\xE2\x80\x9C\xC4\x80\n",
         "line 4: ssid: expected 1 to 32 characters of Windows-1252"},
        {adapter + "access_point 02:00:00:00:01:01\nchannel 15\n",
         "line 4: channel: expected 1 to 14"},
        {adapter + "access_point 02:00:00:00:01:01\nchannel 0\n",
         "line 4: channel: expected 1 to 14"},
        {adapter + "access_point 02:00:00:00:01:01\nrssi -128\n",
         "line 4: rssi: expected dBm from -127 to 0"},
        {adapter + "access_point 02:00:00:00:01:01\nrssi 5\n",
         "line 4: rssi: expected dBm from -127 to 0"},
        {adapter + "access_point 02:00:00:00:01:01\nrssi --5\n",
         "line 4: rssi: expected dBm from -127 to 0"},
        {adapter + "access_point 02:00:00:00:01:01\nprivacy on\n",
         "line 4: privacy: expected yes or no"},
        {adapter + "access_point 02:00:00:00:01:01\nkey " + std::string(65, 'k') + "\n",
         "line 4: key: expected 1 to 64 characters"},
        {adapter + "bands 6\n", "line 3: bands: expected 2.4, 5 or dual"},
        {adapter + "access_point 02:00:00:00:01:01\nmode mesh\n",
         "line 4: mode: expected infrastructure or ibss"},
        {adapter + "access_point 02:00:00:00:01:01\nrates hex:8C00\n",
         "line 4: rates: expected hex: and 1 to 16"},
        {adapter + "access_point 02:00:00:00:01:01\nrates hex:" + std::string(34, '2') + "\n",
         "line 4: rates: expected hex: and 1 to 16"},
        {adapter + "access_point 02:00:00:00:01:01\nie DD00\n",
         "line 4: ie: expected hex: and the element's bytes"},
        {adapter + "access_point 02:00:00:00:01:01\nie hex:\n",
         "line 4: ie: expected hex: and the element's bytes"},
        {adapter + "driver_id 0x10000\n",
         "line 3: driver_id: expected a 16-bit PCI vendor identifier"},
        {adapter + "announced_ies sometimes\n", "line 3: announced_ies: expected yes or no"},
        {adapter + "capabilities\n", "line 3: capabilities: expected 'none' or a list"},
        {adapter + "capabilities open/disabled wpa3/aes\n",
         "line 3: capabilities: expected 'none' or pairs"},
        {adapter + "capabilities open\n", "line 3: capabilities: expected 'none' or pairs"},
        {adapter + "wireless no\ndriver_id 0x17EC\n",
         "line 1: adapter {A}: driver_id needs a wireless adapter"},
        {adapter + "autoconf maybe\n", "line 3: autoconf: expected yes or no"},
        {adapter + "noise_floor -128\n", "line 3: noise_floor: expected dBm from -127 to 0"},
        {adapter + "country us\n", "line 3: country: expected a known country's"},
        {adapter + "country ZZ\n", "line 3: country: expected a known country's"},
        {adapter + "rts_threshold 2348\n", "line 3: rts_threshold: expected a frame length"},
        {adapter + "wmm sometimes\n", "line 3: wmm: expected yes or no"},
        {adapter + "access_point 02:00:00:00:01:01\nht 40\n", "line 4: ht: expected yes or no"},
        {adapter + "wireless no\ncountry US\n",
         "line 1: adapter {A}: country needs a wireless adapter"},
        {adapter + "wireless no\nautoconf no\n",
         "line 1: adapter {A}: autoconf needs a wireless adapter"},
        {"adapter " + std::string(250, 'n') + "\nmac 00:11:22:33:44:55\n",
         "line 1: adapter " + std::string(250, 'n') +
             ": the default symbolic name is longer than 256 characters"},
    };
    for (const Row& row : rows) {
        // A fresh string for each row, so that a message left by the row before can't pass for
        // this one's.
        std::string error;
        EXPECT_FALSE(ParseDriverConfig(row.text, error)) << row.text;
        // Compares beginnings only, and prints both texts because the rows have no names.
        EXPECT_TRUE(error.starts_with(row.error)) << "got: " << error << "\nwanted: " << row.error;
    }
}

// Loading adds the file's path before the message, both for faults of the file itself and for
// those the parser finds.
TEST(DriverConfig, LoadNamesTheFileInItsErrors) {
    std::string error;
    EXPECT_FALSE(LoadDriverConfig("/nonexistent/krl-driver.conf", error));
    EXPECT_EQ(error, "/nonexistent/krl-driver.conf: cannot be read");

    // The process number in the name keeps test runs that share the temporary directory from
    // overwriting each other's file.
    auto path = std::filesystem::temp_directory_path() /
                ("krl-config-" + std::to_string(getpid()) + ".conf");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before it is loaded.
    std::ofstream(path) << "adapter {A}\nbackend simulated\n";
    EXPECT_FALSE(LoadDriverConfig(path.string(), error));
    EXPECT_EQ(error, path.string() + ": line 1: adapter {A}: no mac given");
    // Emptying the file shows that no content at all is still a valid configuration, the same case
    // as the lone comment above.
    std::ofstream(path, std::ios::trunc) << "";
    EXPECT_TRUE(LoadDriverConfig(path.string(), error)) << error;
    std::filesystem::remove(path);

    // A directory, or a file too large to be a configuration, is refused unread.
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(LoadDriverConfig(folder, error));
    EXPECT_EQ(error, folder + ": is not a regular file");
    // The file was removed above, and resize_file needs an existing one, so an empty file is
    // created first.
    std::ofstream(path).close();
    // One byte over the limit: 1 << 20 is 1048576, the number in the message. Growing the file
    // this way avoids writing a megabyte of text.
    std::filesystem::resize_file(path, (1 << 20) + 1);
    EXPECT_FALSE(LoadDriverConfig(path.string(), error));
    EXPECT_EQ(error, path.string() + ": is larger than 1048576 bytes");
    std::filesystem::remove(path);
}

// Messages quote bytes from the file, so control bytes and bytes outside ASCII are shown as \x and
// two hex digits, and a long message is cut.
TEST(DriverConfig, ErrorsShowTheFilesBytesEscapedAndCut) {
    struct Row {
        std::string text;
        std::string error;
    };
    // In the first row only the escape byte is rewritten, while the printable "[2J" after it
    // stays. In the last, the 9 characters up to the opening quote and 391 of the k's make 400,
    // where the message is cut and "..." added, so the closing quote and the rest of the sentence
    // are lost.
    const Row rows[] = {
        {"\x1B[2Jcolour blue\n", "line 1: '\\x1B[2Jcolour' is not a known key"},
        {"\x01\xFF\x7F\n", "line 1: '\\x01\\xFF\\x7F' is not a known key"},
        {std::string(10000, 'k') + "\n", "line 1: '" + std::string(391, 'k') + "..."},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(ParseDriverConfig(row.text, error));
        // Compared in full, unlike the fault table, because the exact place of the cut matters
        // here.
        EXPECT_EQ(error, row.error);
    }
}

}  // namespace
}  // namespace driver
