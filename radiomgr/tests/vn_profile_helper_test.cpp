// The profile checks and look-ups: the compatibility rules, the SSID look-up, the country names
// and the signal percentage, each as a table of cases.
#include <gtest/gtest.h>

#include "fake_clientcore.h"
#include "vn_profile_helper.h"
#include "vn_rssi_to_percent.h"

namespace {

// Checks the profile helper and the signal conversion without a window or a radio, by feeding
// tables of inputs to fakes of the client library. The compatibility tests set up a fake utility
// and profile and compare the result code: 0 fits, 1 is a passphrase the adapter lacks, 2 is a
// mode it lacks, and -1 is no profile at all. The look-up tests walk a fake profile manager in the
// order its profiles were added. The country and signal tests need no fakes, so the helper there
// is built from null pointers.
struct CompatibilityCase {
    const char* what;
    uint32_t bands, ht;
    int passphrase_supported;
    uint32_t wireless_modes, network_type, ad_hoc_modes;
    uint8_t passphrase;
    int expected;
};

TEST(ProfileHelper, CompatibilityFollowsModesAdHocAndSecurity) {
    // A network type of 0 is ad hoc and 1 is infrastructure. The two rows for type 0 differ only
    // in `ht`, which turns the result from 2 to 0, and the same lack of `ht` does no harm for type
    // 1. The last row fails both checks, bands 0x2 against modes 0x1 and a passphrase without
    // support, and the answer is 1, so security is judged first.
    const CompatibilityCase cases[] = {
        {"modes in common", 0x3, 1, 1, 0x0F, 1, 0x1, 0, 0},
        {"no mode in common", 0x2, 1, 1, 0x1, 1, 0x1, 0, 2},
        {"ad hoc mode the adapter lacks", 0x3, 0, 1, 0x0F, 0, 0x1, 0, 2},
        {"ad hoc modes the adapter has", 0x3, 1, 1, 0x0F, 0, 0x1, 0, 0},
        {"ad hoc mask ignored for infrastructure", 0x3, 0, 1, 0x0F, 1, 0x1, 0, 0},
        {"passphrase without support", 0x3, 1, 0, 0x0F, 1, 0x1, 1, 1},
        {"passphrase with support", 0x3, 1, 1, 0x0F, 1, 0x1, 1, 0},
        {"no passphrase without support", 0x3, 1, 0, 0x0F, 1, 0x1, 0, 0},
        {"security decides over the mode", 0x2, 1, 0, 0x1, 1, 0x1, 1, 1},
    };
    for (const CompatibilityCase& c : cases) {
        // A new utility for each row, so no setting carries over to the next.
        fake::Utility utility;
        utility.capabilities.bands = c.bands;
        utility.capabilities.ht = c.ht;
        utility.passphrase_supported = c.passphrase_supported;
        WcProfileData data = fake::Record(u"P", {u"Lab"}, c.network_type);
        data.wirelessModes = c.wireless_modes;
        data.adHocModes = c.ad_hoc_modes;
        // Entry 1 of the key flags is what marks the profile as using a passphrase.
        data.keyFlags[1] = c.passphrase;
        fake::Profile profile(data);
        EXPECT_EQ(VnProfileHelper(&utility, nullptr).CheckProfileCompatibility(&profile, nullptr),
                  c.expected)
            << c.what;
    }
}

TEST(ProfileHelper, ACheckThatCannotBeMadeCountsAsFitting) {
    fake::Utility utility;
    utility.capabilities.bands = 0;  // would not fit
    fake::Profile profile(fake::Record(u"P", {u"Lab"}));
    EXPECT_EQ(VnProfileHelper(&utility, nullptr).CheckProfileCompatibility(nullptr, nullptr), -1);
    EXPECT_EQ(VnProfileHelper(nullptr, nullptr).CheckProfileCompatibility(&profile, nullptr), 0);
    // The counter-check: with everything readable the same profile gives 2, so each 0 around it
    // comes from the check that could not be made and not from a profile that fits.
    EXPECT_EQ(VnProfileHelper(&utility, nullptr).CheckProfileCompatibility(&profile, nullptr), 2);
    utility.capabilities_fail = true;
    EXPECT_EQ(VnProfileHelper(&utility, nullptr).CheckProfileCompatibility(&profile, nullptr), 0);
    // Undone first, so that the unreadable profile is the only failure left for the last check.
    utility.capabilities_fail = false;
    profile.read_fails = true;
    EXPECT_EQ(VnProfileHelper(&utility, nullptr).CheckProfileCompatibility(&profile, nullptr), 0);
}

TEST(ProfileHelper, FindsTheFirstProfileOfTheTypeByAnyOfItsSsids) {
    fake::ProfileManager profiles;
    // The order matters. For "Lab" with type 1 the walk passes "AdHoc" because of its type, then
    // finds "Office" by its second SSID, before it comes to "Home", which holds the same SSID.
    profiles.Add(fake::Record(u"AdHoc", {u"Lab", u"", u""}, 0));
    profiles.Add(fake::Record(u"Office", {u"Corp", u"Lab", u""}, 1));
    profiles.Add(fake::Record(u"Home", {u"", u"", u"Lab"}, 1));
    profiles.Add(fake::Record(u"Case", {u"lab5", u"", u""}, 1));
    profiles.Add(fake::Record(u"Unreadable", {u"Hidden", u"", u""}, 1))->read_fails = true;
    struct Case {
        std::u16string ssid;
        uint32_t type;
        const char16_t* expected;  // null: not found
    };
    // SSIDs match whole and by case, so "La" and "LAB5" find nothing. An empty SSID must not match
    // the empty slots that these profiles have, and a profile that cannot be read is passed over.
    const Case cases[] = {
        {u"Lab", 1, u"Office"},  {u"Lab", 0, u"AdHoc"}, {u"Corp", 0, nullptr},
        {u"LAB5", 1, nullptr},   {u"lab5", 1, u"Case"}, {u"La", 1, nullptr},
        {u"Hidden", 1, nullptr}, {u"", 1, nullptr},
    };
    const VnProfileHelper helper(nullptr, &profiles);
    for (const Case& c : cases) {
        // Not null and not a real profile, so the look-up must write null when it finds nothing.
        // If it left the pointer alone, the GetName call below would use this address.
        WcProfile* found = reinterpret_cast<WcProfile*>(1);
        const int result = helper.FindProfileBySsid(&found, c.ssid, c.type);
        std::u16string name;
        if (found != nullptr) {
            found->GetName(&name);
        }
        EXPECT_EQ(result, c.expected != nullptr ? 1 : 0)
            << std::string(c.ssid.begin(), c.ssid.end());
        EXPECT_EQ(name, c.expected != nullptr ? c.expected : u"");
    }
    EXPECT_EQ(helper.FindProfileBySsid(nullptr, u"Lab", 1), 0);
}

TEST(ProfileHelper, AFailingWalkEndsTheLookUp) {
    fake::ProfileManager profiles;
    profiles.Add(fake::Record(u"Office", {u"Corp", u"", u""}));
    profiles.next_failure = WC_STATUS_DEVICE_ERROR;  // answered with a profile, for ever
    WcProfile* found = nullptr;
    EXPECT_EQ(VnProfileHelper(nullptr, &profiles).FindProfileBySsid(&found, u"Lab", 1), 0);
    EXPECT_EQ(found, nullptr);
    // The fake would go on handing out profiles, so a loop that waited for a null profile would
    // never end. The count of 1 shows that the look-up stopped on the failing status.
    EXPECT_EQ(profiles.walks_after_failure, 1u);
    EXPECT_EQ(VnProfileHelper(nullptr, nullptr).FindProfileBySsid(&found, u"Corp", 1), 0);
}

TEST(ProfileHelper, CountryNamesComeFromTheirStrings) {
    struct Case {
        const char16_t* code;
        const char16_t* name;
    };
    // Several codes can share a name, as J1 and J5 do with JP. A code that is not known, or is in
    // lower case like "de", comes back unchanged.
    const Case cases[] = {
        {u"AL", u"Albania"},
        {u"DZ", u"Algeria"},
        {u"JP", u"Japan"},
        {u"J1", u"Japan"},
        {u"J5", u"Japan"},
        {u"J6", u"Japan"},
        {u"J9", u"Japan"},
        {u"JO", u"Jordan"},
        {u"KR", u"Korea Republic"},
        {u"K2", u"Korea Republic"},
        {u"SL", u"Slovenia"},
        {u"US", u"United States"},
        {u"VN", u"Vietnam"},
        {u"XX", u"XX"},
        {u"de", u"de"},
        {u"", u""},
        // Parts of the table's entries are no codes.
        {u"L", u"L"},
        {u"LD", u"LD"},
        {u"AL#DZ", u"AL#DZ"},
        {u"N", u"N"},
    };
    const VnProfileHelper helper(nullptr, nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(helper.GetCountryName(c.code), c.name)
            << std::string(c.code, c.code + std::char_traits<char16_t>::length(c.code));
    }
}

TEST(RssiToPercent, FollowsItsThreeSegmentsWithinZeroToHundred) {
    // Below 10 each step adds 7.5, rounded down: 1 gives 7, 2 gives 15, 9 gives 67, and 10 reaches
    // 75. From there the rise is much flatter, up to 100 at 30. The two extreme integers must be
    // held to the range without overflowing.
    const std::pair<int32_t, int> cases[] = {
        {INT32_MIN, 0}, {-50, 0}, {-1, 0},  {0, 0},   {1, 7},    {2, 15},   {9, 67},
        {10, 75},       {11, 76}, {20, 88}, {29, 99}, {30, 100}, {31, 100}, {INT32_MAX, 100},
    };
    for (const auto& [value, percent] : cases) {
        EXPECT_EQ(RssiToPercent(value), percent) << value;
    }
}

}  // namespace
