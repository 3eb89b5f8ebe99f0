// The MAC Address M8's settings get where a network has none: flat settings (an access point's)
// are one network, each Credential attribute (an enrollee's) is one; whatever else the settings
// hold goes as it came.
#include "settings_mac.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

const ScBytes kMac = Hex("02AABBCCDD01");

struct MacRow {
    const char* name;
    const char* given;
    const char* sent;
};

const MacRow kMacRows[] = {
    {"FlatAfterTheKey", "1045 0002 4E31 1027 0002 4B31 1049 0001 00",
     "1045 0002 4E31 1027 0002 4B31 1020 0006 02AABBCCDD01 1049 0001 00"},
    {"FlatWithoutKeyAtTheEnd", "1045 0002 4E31", "1045 0002 4E31 1020 0006 02AABBCCDD01"},
    {"FlatAddressKept", "1045 0002 4E31 1020 0006 021111111101 1027 0002 4B31",
     "1045 0002 4E31 1020 0006 021111111101 1027 0002 4B31"},
    {"EachCredentialWithout",
     "100E 0011 1045 0002 4E31 1027 0002 4B31 1049 0001 00 100E 0010 1045 0002 4E32 1020 0006 "
     "021111111101",
     "100E 001B 1045 0002 4E31 1027 0002 4B31 1020 0006 02AABBCCDD01 1049 0001 00 100E 0010 1045 "
     "0002 4E32 1020 0006 021111111101"},
    {"TrailingBytesOfACutAttributeKept", "100E 0006 1045 0002 4E31 1027 0009 4B",
     "100E 0010 1045 0002 4E31 1020 0006 02AABBCCDD01 1027 0009 4B"},
};

class SettingsWithMacTest : public ::testing::TestWithParam<MacRow> {};

TEST_P(SettingsWithMacTest, AddsTheAddressWhereANetworkHasNone) {
    EXPECT_EQ(ToHex(SettingsWithMac(Hex(GetParam().given), kMac)), ToHex(Hex(GetParam().sent)));
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsWithMacTest, ::testing::ValuesIn(kMacRows),
                         [](const ::testing::TestParamInfo<MacRow>& info) {
                             return info.param.name;
                         });

// A credential that would outgrow its 16-bit length stays as it was.
TEST(SettingsWithMac, ACredentialAtTheLengthLimitIsKept) {
    ScBytes settings = Hex("100E FFFF 1045 FFFB");
    settings.resize(4 + 0xFFFF, 0x41);
    EXPECT_EQ(SettingsWithMac(settings, kMac), settings);
}

}  // namespace
