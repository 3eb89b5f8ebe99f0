// The diagnostics objects and the diagnostic channel, through the library's entry: the answers
// follow the adapter's state and configuration, and the channel joins the chosen profile's network.
#include "clientcore_fixture.h"
#include "driver/ndis_wlan.h"

namespace clientcore_test {
namespace {

// Adds the utility object, from which the tests get their diagnostics objects, either unbound or
// bound to an adapter and the profile manager.
class Diagnostics : public ClientcoreTest {
protected:
    void SetUp() override {
        // The base comes first because it sets root_.
        ClientcoreTest::SetUp();
        utility_ = root_->GetUtility(0);
        ASSERT_NE(utility_, nullptr);
    }

    // Every answer starts at -1, so a call that reports success without writing its answer fails
    // the comparison. The tests fill the fields by position: client, driver, available, enabled,
    // controlled, count.
    struct Answers {
        int client = -1, driver = -1, available = -1, enabled = -1, controlled = -1, count = -1;
        bool operator==(const Answers&) const = default;
    };
    static Answers Ask(WcDiagnostics* diagnostics) {
        Answers answers;
        EXPECT_EQ(diagnostics->IsClientCapable(&answers.client), WC_STATUS_SUCCESS);
        EXPECT_EQ(diagnostics->IsDriverCapable(&answers.driver), WC_STATUS_SUCCESS);
        EXPECT_EQ(diagnostics->IsAdapterAvailable(&answers.available), WC_STATUS_SUCCESS);
        EXPECT_EQ(diagnostics->IsAdapterEnabled(&answers.enabled), WC_STATUS_SUCCESS);
        EXPECT_EQ(diagnostics->IsClientControlled(&answers.controlled), WC_STATUS_SUCCESS);
        EXPECT_EQ(diagnostics->GetProfileCount(&answers.count), WC_STATUS_SUCCESS);
        return answers;
    }

    WcUtility* utility_ = nullptr;
};

TEST_F(Diagnostics, AnswersFollowTheAdapterAndTheConfiguration) {
    WcDiagnostics* unbound = nullptr;
    ASSERT_EQ(utility_->CreateDiagnostics(&unbound), WC_STATUS_SUCCESS);
    // Without an adapter, only the two answers about the client itself are 1. The driver and
    // adapter answers are 0, and no profiles are counted.
    EXPECT_EQ(Ask(unbound), (Answers{1, 0, 0, 0, 1, 0}));
    WcDiagnosticProfile* entry = nullptr;
    EXPECT_EQ(unbound->GetFirstProfile(&entry), WC_STATUS_NO_MORE_ITEMS);
    unbound->Release();

    Create(HomeProfile());
    WcProfileData cafe;
    cafe.name = u"Cafe profile";
    cafe.ssids[0] = u"Cafe";
    Create(cafe);
    WcAdapter* adapter = Adapter(0);
    WcDiagnostics* bound = nullptr;
    ASSERT_EQ(utility_->OpenDiagnostics(adapter, profiles_, &bound), WC_STATUS_SUCCESS);
    // With the adapter bound, the driver and adapter answers turn to 1, and the two profiles
    // created above are counted.
    EXPECT_EQ(Ask(bound), (Answers{1, 1, 1, 1, 1, 2}));

    // The walk is collected first and then searched, so the test does not depend on the order in
    // which profiles are listed.
    std::vector<std::pair<std::u16string, std::u16string>> walked;
    // GetFirstProfile starts the walk and GetNextProfile moves it on. The loop ends at the first
    // status other than success.
    for (WcStatus walk = bound->GetFirstProfile(&entry); walk == WC_STATUS_SUCCESS;
         walk = bound->GetNextProfile(&entry)) {
        std::u16string name, ssid;
        EXPECT_EQ(entry->GetName(&name), WC_STATUS_SUCCESS);
        EXPECT_EQ(entry->GetSsid(&ssid), WC_STATUS_SUCCESS);
        walked.emplace_back(name, ssid);
    }
    EXPECT_EQ(walked.size(), 2u);
    EXPECT_NE(std::find(walked.begin(), walked.end(),
                        std::pair<std::u16string, std::u16string>(u"Cafe profile", u"Cafe")),
              walked.end());
    // A finished walk stays at its end and does not start again.
    EXPECT_EQ(bound->GetNextProfile(&entry), WC_STATUS_NO_MORE_ITEMS);
    // Two profiles make 0 and 1 the valid positions. The first position past the end and a
    // negative one get the same answer.
    EXPECT_EQ(bound->GetProfileAt(2, &entry), WC_STATUS_NO_MORE_ITEMS);
    EXPECT_EQ(bound->GetProfileAt(-1, &entry), WC_STATUS_NO_MORE_ITEMS);
    ASSERT_EQ(bound->GetProfileAt(1, &entry), WC_STATUS_SUCCESS);

    // The radio switched off and another client in control change the answers.
    WcAdapterDriver* driver = nullptr;
    ASSERT_EQ(adapter->GetAdapterDriver(&driver, 0), WC_STATUS_SUCCESS);
    ASSERT_EQ(driver->SetRadioState(WC_RADIO_SW_DISABLED), WC_STATUS_SUCCESS);
    ASSERT_EQ(adapter->SetActiveSupplicant(1), WC_STATUS_SUCCESS);
    // The same object is asked again, so its answers are taken at the time of the call. Switching
    // the radio off clears `enabled` but not `available`, and the other supplicant clears
    // `controlled`.
    EXPECT_EQ(Ask(bound), (Answers{1, 1, 1, 0, 0, 2}));
    bound->Release();
    adapter->Release();
}

// The requests that must be refused come first, while nothing is joined, and then the channel is
// opened and closed.
TEST_F(Diagnostics, TheChannelJoinsTheProfilesNetworkAndLeavesIt) {
    Create(HomeProfile());
    WcAdapter* adapter = Adapter(0);
    RecordingSinks sinks;
    ASSERT_EQ(adapter->RegisterStatusEvents(WC_EVENT_ALL, &sinks, 0), WC_STATUS_SUCCESS);

    EXPECT_EQ(adapter->SetDiagnosticChannel(1, u"No such profile", 10), WC_STATUS_NOT_FOUND);
    // The profile exists here, so the zero in the last argument is what gets refused.
    EXPECT_EQ(adapter->SetDiagnosticChannel(1, u"Home profile", 0), WC_STATUS_INVALID_PARAMETER);
    ASSERT_EQ(adapter->SetDiagnosticChannel(1, u"Home profile", 10), WC_STATUS_SUCCESS);
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_ASSOCIATE_STATUS, 1, kFirst}));
    EXPECT_EQ(driver::test::GetRadioStatus(kFirst)->associatedBssid,
              (driver::MacAddress{0x02, 0, 0, 0, 0x01, 0x01}));
    // The diagnostic network does not become the active profile.
    WcAdapterConfig* config = nullptr;
    ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
    std::u16string active;
    // No profile was activated before, so the library still reports none although the radio is
    // associated.
    EXPECT_EQ(config->GetActiveProfileName(&active), WC_STATUS_NOT_FOUND);

    ASSERT_EQ(adapter->SetDiagnosticChannel(0, u"", 10), WC_STATUS_SUCCESS);
    // The data is 0 here and was 1 for the join, so the earlier event cannot satisfy this wait and
    // no Clear is needed.
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_ASSOCIATE_STATUS, 0, kFirst}));
    EXPECT_FALSE(driver::test::GetRadioStatus(kFirst)->associatedBssid.has_value());
    ASSERT_EQ(adapter->UnregisterStatusEvents(&sinks, 0), WC_STATUS_SUCCESS);
    adapter->Release();
}

TEST_F(Diagnostics, TheNetworksRequestsArriveAsStatusEvents) {
    WcAdapter* adapter = Adapter(0);
    RecordingSinks sinks;
    ASSERT_EQ(adapter->RegisterStatusEvents(WC_EVENT_ALL, &sinks, 0), WC_STATUS_SUCCESS);
    // The request carries the SSID as single bytes, and the event brings it back as UTF-16 text in
    // `extra`.
    const std::string home = "Home";
    // Each row pairs a request with the event it must become: the same type and data, with flags 0
    // because it is a status event.
    const struct {
        driver::DiagnosticRequest request;
        Seen seen;
    } cases[] = {
        {{2049, 14, {}}, {0, 2049, 14, kFirst}},  // message display
        {{2051, 2, {}}, {0, 2051, 2, kFirst}},    // abort, cancelled
        {{2052, 3, {}}, {0, 2052, 3, kFirst}},    // IP test
        {{2053, 0, {home.begin(), home.end()}}, {0, 2053, 0, kFirst, u"Home"}},
        {{2054, 0, {}}, {0, 2054, 0, kFirst}},  // 802.1X test naming no network
        {{2056, 1, {}}, {0, 2056, 1, kFirst}},  // profile redirect
        {{2058, 17, {}}, {0, 2058, 17, kFirst}},
        {{2048, 2057, {}}, {0, 2048, 2057, kFirst}},  // test complete
    };
    for (const auto& c : cases) {
        // The next request is delivered only after the wait for this one has ended, so a failure
        // is reported with its own type.
        ASSERT_TRUE(driver::test::DeliverDiagnosticRequest(kFirst, c.request));
        EXPECT_TRUE(sinks.WaitFor(c.seen)) << c.seen.type;
    }
    // A request out of range and a damaged indication are dropped: the next one is all that
    // arrives after them.
    sinks.Clear();
    // 2047 is just below 2048, the lowest type delivered in the table above.
    ASSERT_TRUE(driver::test::DeliverDiagnosticRequest(kFirst, {2047, 1, {}}));
    // Type 2052 was accepted above, so the missing last byte is the only reason to drop this one.
    // The cut bytes are raised as a raw adapter event, because DeliverDiagnosticRequest takes a
    // whole request.
    const driver::Bytes whole = driver::EncodeDiagnosticRequest({2052, 1, {}});
    ASSERT_TRUE(driver::test::RaiseAdapterEvent(kFirst,
                                                driver::GavexAdptEvt_MediaSpecificIndication,
                                                driver::ByteView(whole).first(whole.size() - 1)));
    ASSERT_TRUE(driver::test::DeliverDiagnosticRequest(kFirst, {2055, 0, {}}));
    // This valid request marks the end. It was sent last, so once it is here the two before it
    // have had their turn.
    ASSERT_TRUE(sinks.WaitFor({0, 2055, 0, kFirst}));
    // The whole record is compared, since waiting alone would not show that an unwanted event had
    // also arrived.
    EXPECT_EQ(sinks.All(), (std::vector<Seen>{{0, 2055, 0, kFirst}}));
    ASSERT_EQ(adapter->UnregisterStatusEvents(&sinks, 0), WC_STATUS_SUCCESS);
    adapter->Release();
}

}  // namespace
}  // namespace clientcore_test
