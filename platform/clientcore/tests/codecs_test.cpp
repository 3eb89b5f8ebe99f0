// The profile format round-trips every field and refuses texts over their bound.
#include <gtest/gtest.h>

#include "admin_config_codec.h"
#include "driver/bssid_list.h"
#include "pac_codec.h"
#include "profile_codec.h"
#include "scan_list.h"

namespace {

TEST(ProfileCodec, EveryFieldRoundTrips) {
    WcProfileData data;
    data.name = u"Office";
    data.ssids = {u"A", u"B", u"C"};
    data.clientName = u"laptop";
    data.scope = 2;
    data.owner = u"user";
    data.networkType = 0;
    data.keyFlags = {1, 0, 1};
    // The four keys differ, so a swapped or repeated element would show in the comparison. The
    // SSIDs and the credential flags are chosen the same way.
    data.wepKeys = {u"k0", u"k1", u"k2", u"k3"};
    data.key = u"secret";
    data.credentials.userName = u"u";
    data.credentials.password = u"p";
    data.credentials.groups = {u"g1", u"g2"};
    data.credentials.flags = {1, 2, 3, 4};
    data.locked = 1;
    const std::optional<WcProfileData> decoded =
        clientcore::DecodeProfile(clientcore::EncodeProfile(data));
    // Stops the test when decoding failed, since the next line dereferences the optional.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, data);
}

// Starts from a profile that fits and then breaks one bound at a time, so each refusal has a
// single cause.
TEST(ProfileCodec, TextsOverTheirBoundDoNotFit) {
    WcProfileData data;
    data.name = u"n";
    EXPECT_TRUE(clientcore::FitsProfileFormat(data));
    // The count is what is too large here: 33 groups of one character each.
    data.credentials.groups.assign(33, u"g");
    EXPECT_FALSE(clientcore::FitsProfileFormat(data));
    // Without this the groups would still be over their bound, and the check of the key would pass
    // for the wrong reason.
    data.credentials.groups.clear();
    data.key = std::u16string(257, u'k');
    EXPECT_FALSE(clientcore::FitsProfileFormat(data));
}

}  // namespace

namespace {

// Each format refuses a damaged or foreign file as a whole.
TEST(FileFormats, DamagedAndForeignFilesAreRefused) {
    WcProfileData profile;
    profile.name = u"Office";
    const driver::Bytes prf = clientcore::EncodeProfile(profile);
    // The same profile goes in twice. The decoder is expected to give both back, so it does not
    // refuse equal names.
    const driver::Bytes admin = clientcore::EncodeAdminConfig({1, {profile, profile}});
    const driver::Bytes pac =
        clientcore::EncodePac({{0xA1, 0xD0}, u"Authority", driver::Bytes(32, 0x5A), {1, 2, 3}});
    // The intact files must decode first, or the refusals below would prove nothing.
    ASSERT_TRUE(clientcore::DecodeProfile(prf));
    ASSERT_EQ(clientcore::DecodeAdminConfig(admin),
              (clientcore::AdminConfig{1, {profile, profile}}));
    ASSERT_TRUE(clientcore::DecodePac(pac));

    // The function takes its bytes by value, so each damage works on a copy and starts from the
    // intact file. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    struct Damage {
        const char* what;
        driver::Bytes (*apply)(driver::Bytes);
    };
    const Damage damages[] = {
        {"flipped body byte",
         [](driver::Bytes b) {
             // The length stays right, so a check of the length alone would not notice this.
             b.back() ^= 1;
             return b;
         }},
        {"cut",
         [](driver::Bytes b) {
             // One byte short is the smallest cut a decoder has to notice.
             return driver::Bytes(b.begin(), b.end() - 1);
         }},
        {"appended",
         [](driver::Bytes b) {
             // Everything before the extra byte is intact, so a decoder that ignored leftovers
             // would accept it.
             b.push_back(0);
             return b;
         }},
        {"version 2",
         [](driver::Bytes b) {
             // Only the byte at offset 8 changes, and the file then claims to be of version 2.
             b[8] = 2;
             return b;
         }},
        {"header only",
         [](driver::Bytes b) {
             // The first 18 bytes stay, which leaves a header with no body after it.
             return driver::Bytes(b.begin(), b.begin() + 18);
         }},
    };
    // Five damages against three formats give fifteen refusals, and the streamed text tells which
    // damage got through.
    for (const Damage& damage : damages) {
        EXPECT_FALSE(clientcore::DecodeProfile(damage.apply(prf))) << damage.what;
        EXPECT_FALSE(clientcore::DecodeAdminConfig(damage.apply(admin))) << damage.what;
        EXPECT_FALSE(clientcore::DecodePac(damage.apply(pac))) << damage.what;
    }
    // Each format's magic is its own.
    EXPECT_FALSE(clientcore::DecodeAdminConfig(prf));
    EXPECT_FALSE(clientcore::DecodePac(admin));
    EXPECT_FALSE(clientcore::DecodeProfile(pac));
    // A PAC key must have its exact size; an administrator file at most 16 profiles.
    EXPECT_FALSE(clientcore::DecodePac(
        clientcore::EncodePac({{0xA1}, u"Authority", driver::Bytes(31, 0x5A), {1}})));
    // 17 profiles are one more than the bound.
    EXPECT_FALSE(clientcore::DecodeAdminConfig(
        clientcore::EncodeAdminConfig({0, std::vector<WcProfileData>(17, profile)})));
}

}  // namespace

namespace {

// The scan list as the driver lays it out reads back to its networks; a record cut short ends it.
TEST(ScanList, RecordsReadBackToTheirNetworks) {
    driver::BssidEntry home;
    home.macAddress = {0x02, 0, 0, 0, 0x01, 0x01};
    home.ssid = {'H', 'o', 'm', 'e'};
    // 2437000 kHz is channel 6: (2437 - 2407) / 5 = 6.
    home.dsConfigKhz = 2437000;
    driver::BssidEntry cafe;
    cafe.macAddress = {0x02, 0, 0, 0, 0x02, 0x02};
    cafe.ssid = {'C', 'a', 'f', 'e'};
    // 5180000 kHz is channel 36: (5180 - 5000) / 5 = 36.
    cafe.dsConfigKhz = 5180000;
    const driver::BssidEntry entries[] = {home, cafe};
    const driver::Bytes list = driver::EncodeBssidList(entries);
    const std::vector<clientcore::ScanEntry> read = clientcore::DecodeScanList(list);
    // The size is asserted because the lines below index both entries.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].bssid, home.macAddress);
    EXPECT_EQ(read[0].ssid, home.ssid);
    EXPECT_EQ(read[0].channel, 6u);
    EXPECT_EQ(read[1].channel, 36u);
    // Without its last byte the record of Cafe is incomplete and dropped, while Home before it is
    // still whole, so one entry is left.
    EXPECT_EQ(clientcore::DecodeScanList(driver::ByteView(list).first(list.size() - 1)).size(), 1u);
    // An empty list reads as no networks, not as an error.
    EXPECT_TRUE(clientcore::DecodeScanList({}).empty());
}

}  // namespace
