// The profile format round-trips every field and refuses texts over their bound.
#include <gtest/gtest.h>

#include "profile_codec.h"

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
    data.wepKeys = {u"k0", u"k1", u"k2", u"k3"};
    data.key = u"secret";
    data.credentials.userName = u"u";
    data.credentials.password = u"p";
    data.credentials.groups = {u"g1", u"g2"};
    data.credentials.flags = {1, 2, 3, 4};
    data.locked = 1;
    const std::optional<WcProfileData> decoded =
        clientcore::DecodeProfile(clientcore::EncodeProfile(data));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, data);
}

TEST(ProfileCodec, TextsOverTheirBoundDoNotFit) {
    WcProfileData data;
    data.name = u"n";
    EXPECT_TRUE(clientcore::FitsProfileFormat(data));
    data.credentials.groups.assign(33, u"g");
    EXPECT_FALSE(clientcore::FitsProfileFormat(data));
    data.credentials.groups.clear();
    data.key = std::u16string(257, u'k');
    EXPECT_FALSE(clientcore::FitsProfileFormat(data));
}

}  // namespace
