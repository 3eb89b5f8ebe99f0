// What the driver object reports of the radio's link for the monitors: rates, noise floor and QoS
// in the radio sample, the scan's networks, the statistics, the country and regulatory domain,
// each against a simulated radio whose association, signal, traffic and networks change.
#include <functional>

#include "clientcore_fixture.h"

namespace clientcore_test {
namespace {

// The first two addresses are those of Home and Cafe in kLinkConfig. kPark is not configured
// there, and the tests that need it add it to the radio themselves.
const driver::MacAddress kHome{0x02, 0, 0, 0, 0x01, 0x01};
const driver::MacAddress kCafe{0x02, 0, 0, 0, 0x02, 0x02};
const driver::MacAddress kPark{0x02, 0, 0, 0, 0x04, 0x04};

// The maker's 802.11n adapter with WMM in the US (channel 13 is not used there) beside a foreign
// driver's adapter that tells neither country, noise nor QoS.
const char* const kLinkConfig =
    "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\nmac 00:11:22:33:44:55\ndriver_id 0x17EC\n"
    "ht yes\nwmm yes\nnoise_floor -92\ncountry US\n"
    "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n  privacy yes\n"
    "  key correct horse battery\n  wmm yes\n  ht yes\n"
    "access_point 02:00:00:00:02:02\n  ssid Cafe\n  channel 36\n  rssi -80\n"
    "access_point 02:00:00:00:03:03\n  ssid Far\n  channel 13\n  rssi -60\n"
    "adapter {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\nmac 00:11:22:33:44:77\n"
    "access_point 02:00:00:00:05:05\n  ssid Old\n  channel 1\n  rates hex:82848B96\n";

// Holds the first adapter with its driver and configuration objects for the whole test. Each
// helper asks the library anew, so a value read before a change is never reused.
class Link : public ClientcoreTest {
protected:
    std::string ConfigText() const override { return kLinkConfig; }

    void SetUp() override {
        // The base loads the library with kLinkConfig through the overridden ConfigText, and
        // Adapter works only after that.
        ClientcoreTest::SetUp();
        adapter_ = Adapter(0);
        ASSERT_NE(adapter_, nullptr);
        // The driver and configuration objects come from the adapter, and only the adapter is
        // released in TearDown.
        ASSERT_EQ(adapter_->GetAdapterDriver(&driver_, 0), WC_STATUS_SUCCESS);
        ASSERT_EQ(adapter_->GetAdapterConfig(&config_, 0), WC_STATUS_SUCCESS);
    }
    void TearDown() override {
        // Null when SetUp failed early. The adapter is released before the base releases the root
        // object it came from.
        if (adapter_ != nullptr) {
            adapter_->Release();
        }
        ClientcoreTest::TearDown();
    }

    // Activates a profile for an open network.
    void JoinOpen(const std::u16string& ssid) {
        // The SSID serves as the profile's name too. Security settings keep their defaults, which
        // suit a network without a key.
        WcProfileData data;
        data.name = ssid;
        data.ssids[0] = ssid;
        ASSERT_EQ(config_->SetActiveProfile(Create(data), 0), WC_STATUS_SUCCESS);
    }
    WcRadioSample Sample() {
        WcRadioSample sample;
        EXPECT_EQ(driver_->GetRadioSample(&sample), WC_STATUS_SUCCESS);
        return sample;
    }
    WcDriverStatistics Statistics() {
        WcDriverStatistics statistics;
        EXPECT_EQ(driver_->GetStatistics(&statistics), WC_STATUS_SUCCESS);
        return statistics;
    }
    std::vector<WcBSSID> Networks() {
        std::vector<WcBSSID> list;
        EXPECT_EQ(driver_->GetBssidList(&list), WC_STATUS_SUCCESS);
        return list;
    }
    // PutAccessPoint takes a complete description, so this repeats Home as kLinkConfig has it and
    // varies only the signal. If another field differed, a test would change more than the signal
    // under a live association.
    static driver::AccessPointConfig HomeAt(int32_t rssi) {
        driver::AccessPointConfig home;
        home.bssid = kHome;
        home.ssid = {'H', 'o', 'm', 'e'};
        home.channel = 6;
        home.rssi = rssi;
        home.privacy = true;
        home.key = {'c', 'o', 'r', 'r', 'e', 'c', 't', ' ', 'h', 'o', 'r',
                    's', 'e', ' ', 'b', 'a', 't', 't', 'e', 'r', 'y'};
        home.wmm = true;
        home.ht = true;
        return home;
    }

    WcAdapter* adapter_ = nullptr;
    WcAdapterDriver* driver_ = nullptr;
    WcAdapterConfig* config_ = nullptr;
};

// The steps run in order on one radio, and each starts from the association and rates the one
// before it left.
TEST_F(Link, TheSampleFollowsTheAssociationTheSignalAndTheTraffic) {
    struct Step {
        const char* what;
        std::function<void()> change;
        bool associated;
        uint32_t txRateKbps;
        uint32_t rxRateKbps;
        uint32_t qos;
    };
    // Only the direction is given; the other fields keep their defaults.
    const driver::test::Traffic received{driver::test::Direction::Receive};
    // The two rates move separately. The transmit rate follows the signal at once, from 65000 to
    // 19500 kbit/s when Home weakens. The receive rate is that of the last frame heard: it is 0
    // until one arrives, stays at 65000 after the signal drops, and becomes 19500 only with the
    // next frame. Joining Cafe sets it back to 0, and losing the access point clears both.
    const Step steps[] = {
        {"not associated", [] {}, false, 0, 0, 0},
        {"802.11n with WMM at -50 dBm: MCS 7",
         [this] { ASSERT_EQ(config_->SetActiveProfile(Create(HomeProfile()), 0), 0u); }, true,
         65000, 0, 1},
        {"a frame received", [&] { ASSERT_TRUE(driver::test::CarryTraffic(kFirst, received)); },
         true, 65000, 65000, 1},
        {"the signal weakens to -75 dBm: MCS 2",
         [] { ASSERT_TRUE(driver::test::PutAccessPoint(kFirst, HomeAt(-75))); }, true, 19500, 65000,
         1},
        {"the next frame at the lower rate",
         [&] { ASSERT_TRUE(driver::test::CarryTraffic(kFirst, received)); }, true, 19500, 19500, 1},
        {"an open 802.11a network without WMM at -80 dBm", [this] { JoinOpen(u"Cafe"); }, true,
         9000, 0, 0},
        {"its access point lost", [] { ASSERT_TRUE(driver::test::LoseAccessPoint(kFirst, kCafe)); },
         false, 0, 0, 0},
    };
    for (const Step& step : steps) {
        // The sample is taken straight after the change without waiting for an event, so the
        // change must have taken effect when the call returns.
        step.change();
        const WcRadioSample sample = Sample();
        EXPECT_EQ(sample.associated, step.associated) << step.what;
        EXPECT_EQ(sample.txRateKbps, step.txRateKbps) << step.what;
        EXPECT_EQ(sample.rxRateKbps, step.rxRateKbps) << step.what;
        EXPECT_EQ(sample.qos, step.qos) << step.what;
        // The noise floor is expected in every step, also while there is no association.
        EXPECT_EQ(sample.noiseFloor, -92) << step.what;
    }
}

// Each step makes some traffic or a join and names the counters that must grow. All other counters
// must stand still.
TEST_F(Link, StatisticsGrowWithTheTrafficAndTheRefusedJoins) {
    using driver::test::Addressing;
    using driver::test::Direction;
    // The join comes before the first reading, so what it counts is already part of the baseline.
    ASSERT_EQ(config_->SetActiveProfile(Create(HomeProfile()), 0), WC_STATUS_SUCCESS);
    struct Step {
        const char* what;
        std::function<void()> change;
        // A counter not listed is expected to grow by 0.
        std::vector<std::pair<size_t, uint64_t>> grown;  // counter index, growth
        uint64_t micOkGrown;
    };
    // The traffic is captured by value because the inner lambda runs later, when carry has long
    // returned.
    auto carry = [](driver::test::Traffic traffic) {
        return [traffic] {
            ASSERT_TRUE(driver::test::CarryTraffic(kFirst, traffic));
        };
    };
    // The value still fits 32 bits, but two frames of it make 6,000,000,000 bytes, more than
    // 4,294,967,295. A byte counter kept in 32 bits would wrap.
    constexpr uint32_t kBig = 3'000'000'000u;
    // Counters 4 and 16 grow by bytes, the others by events: 3 frames of 100 bytes sent add 300 to
    // counter 4, and 4 frames of 60 bytes received add 240 to counter 16. The scan adds 2 to
    // counter 17, for Home and Cafe. Far is on channel 13, which the country excludes.
    const Step steps[] = {
        {"unicast sent",
         carry({Direction::Transmit, Addressing::Unicast, 3, 100}),
         {{0, 3}, {3, 3}, {4, 300}},
         0},
        {"multicast and broadcast sent",
         carry({Direction::Transmit, Addressing::Multicast, 2, 50}),
         {{0, 2}, {1, 2}, {4, 100}},
         0},
        {"broadcast received",
         carry({Direction::Receive, Addressing::Broadcast, 4, 60}),
         {{12, 4}, {14, 4}, {16, 240}},
         4},
        {"unicast received beyond 32 bits of bytes",
         carry({Direction::Receive, Addressing::Unicast, 2, kBig}),
         {{12, 2}, {15, 2}, {16, 2ull * kBig}},
         2},
        {"a weak signal: unicast retried, then dropped",
         [] {
             // At -75 dBm the frame still gets through, at -85 dBm it does not. Two frames are
             // sent, yet counters 0 and 3 grow by 1 and counter 4 by the 1500 bytes of a single
             // frame. The sum 1 + 7 for counter 9 keeps the shares of the two frames apart.
             ASSERT_TRUE(driver::test::PutAccessPoint(kFirst, HomeAt(-75)));
             ASSERT_TRUE(driver::test::CarryTraffic(kFirst, {}));
             ASSERT_TRUE(driver::test::PutAccessPoint(kFirst, HomeAt(-85)));
             ASSERT_TRUE(driver::test::CarryTraffic(kFirst, {}));
             // Received at -85 dBm, this frame adds nothing to counter 12 and nothing to micOk.
             ASSERT_TRUE(
                 driver::test::CarryTraffic(kFirst, {Direction::Receive, Addressing::Unicast}));
         },
         {{0, 1}, {3, 1}, {4, 1500}, {5, 1}, {6, 1}, {7, 1}, {9, 1 + 7}, {11, 1}, {23, 1}},
         0},
        {"a scan hears every network the country allows",
         [this] { ASSERT_EQ(driver_->RefreshBSSISList(), 0u); },
         {{17, 2}},
         0},
        {"a wrong key refused",
         [this] {
             // The SSID is still Home, so the network is found and the join fails on the key
             // alone.
             WcProfileData wrong = HomeProfile(u"Wrong");
             wrong.key = u"not the key";
             // The status is ignored because the join is meant to fail. The counters show the
             // refusal.
             config_->SetActiveProfile(Create(wrong), 0);
         },
         {{17, 1}, {21, 1}},
         0},
    };
    WcDriverStatistics before = Statistics();
    WcDriverStatisticData2 data2Before;
    ASSERT_EQ(driver_->GetStatisticsData2(&data2Before), WC_STATUS_SUCCESS);
    for (const Step& step : steps) {
        step.change();
        const WcDriverStatistics after = Statistics();
        // Starts from the previous reading, so a counter the step does not name must come out
        // unchanged.
        WcDriverStatistics wanted = before;
        for (const auto& [index, growth] : step.grown) {
            wanted.counters[index] += growth;
        }
        // Goes through all counters, not only the listed ones, so that growth in the wrong place
        // is found too.
        for (size_t i = 0; i < wanted.counters.size(); ++i) {
            EXPECT_EQ(after.counters[i], wanted.counters[i]) << step.what << ", counter " << i;
        }
        WcDriverStatisticData2 data2;
        ASSERT_EQ(driver_->GetStatisticsData2(&data2), WC_STATUS_SUCCESS);
        // Grows with the frames received intact, by 4 and by 2 above, and not with frames sent.
        EXPECT_EQ(data2.micOk, data2Before.micOk + step.micOkGrown) << step.what;
        // The new reading becomes the baseline, so each step lists only its own growth and not a
        // running total.
        before = after;
        data2Before = data2;
    }
}

TEST_F(Link, TheSecondRecordCountsANetworkOfTheWrongKind) {
    driver::AccessPointConfig adHoc;
    adHoc.bssid = kPark;
    adHoc.ssid = {'P', 'a', 'r', 'k'};
    // This is the one property that conflicts with the profile joined below: the SSID matches and
    // no key is needed.
    adHoc.infrastructure = false;
    ASSERT_TRUE(driver::test::PutAccessPoint(kFirst, adHoc));
    JoinOpen(u"Park");  // an infrastructure profile meets an ad hoc network
    WcDriverStatisticData2 data2;
    ASSERT_EQ(driver_->GetStatisticsData2(&data2), WC_STATUS_SUCCESS);
    // JoinOpen expects SetActiveProfile to succeed even here, so the mismatch shows in this
    // counter and not in the status.
    EXPECT_EQ(data2.apMismatches, 1u);
    // One sum covers the six other counters: a single one that had counted would make it differ
    // from 0.
    EXPECT_EQ(data2.rateMismatches + data2.associationTimeouts + data2.authenticationTimeouts +
                  data2.ckipMicErrors + data2.ckipMicOk + data2.micErrors,
              0u);
    EXPECT_EQ(driver_->GetStatisticsData2(nullptr), WC_STATUS_INVALID_PARAMETER);
}

TEST_F(Link, TheBssidListFollowsTheScans) {
    // The expected entries set only what differs from the defaults of WcBSSID, and the comparison
    // covers the whole entry.
    WcBSSID home;
    home.macAddress = WuMacAddress(kHome);
    home.ssid = u"Home";
    home.privacy = 1;
    home.signal = -50;
    home.wirelessMode = WC_WIRELESS_MODE_11N_24;
    home.channel = 6;
    // In GHz, from the channel: 2407 + 5 * 6 = 2437 MHz.
    home.frequency = 2.437;
    home.htFlags = WC_BSSID_HT;
    home.htValue = 0x1000C;
    home.qos = 1;
    WcBSSID cafe;
    cafe.macAddress = WuMacAddress(kCafe);
    cafe.ssid = u"Cafe";
    cafe.signal = -80;
    cafe.wirelessMode = WC_WIRELESS_MODE_11A;
    cafe.channel = 36;
    // In the 5 GHz band channel 36 is 5000 + 5 * 36 = 5180 MHz.
    cafe.frequency = 5.18;
    // A list is there before the test asks for a scan. Comparing vectors also fixes the order,
    // with Home before Cafe.
    EXPECT_EQ(Networks(), (std::vector<WcBSSID>{home, cafe})) << "channel 13 is left out";

    driver::AccessPointConfig park;
    park.bssid = kPark;
    park.ssid = {'P', 'a', 'r', 'k'};
    park.channel = 11;
    park.infrastructure = false;
    park.rates = {0x82, 0x84};
    ASSERT_TRUE(driver::test::PutAccessPoint(kFirst, park));
    ASSERT_TRUE(driver::test::LoseAccessPoint(kFirst, kCafe));
    // One network appeared and one vanished, yet reading the list does not scan: it still gives
    // the result of the last scan.
    EXPECT_EQ(Networks(), (std::vector<WcBSSID>{home, cafe})) << "until the next scan";
    ASSERT_EQ(driver_->RefreshBSSISList(), WC_STATUS_SUCCESS);
    WcBSSID parkSeen;
    parkSeen.macAddress = WuMacAddress(kPark);
    parkSeen.ssid = u"Park";
    // The access point above was given no signal, so this is the value AccessPointConfig starts
    // with.
    parkSeen.signal = -50;
    parkSeen.infrastructure = 0;
    parkSeen.wirelessMode = WC_WIRELESS_MODE_11B;
    parkSeen.channel = 11;
    // Channel 11 is 2407 + 5 * 11 = 2462 MHz.
    parkSeen.frequency = 2.462;
    EXPECT_EQ(Networks(), (std::vector<WcBSSID>{home, parkSeen}));
    EXPECT_EQ(driver_->GetBssidList(nullptr), WC_STATUS_INVALID_PARAMETER);
}

// Both adapters of kLinkConfig get the same questions, and each row holds the answers one of them
// must give.
TEST_F(Link, CountryDomainQosAndIpInformationAreTheDriversToTell) {
    struct Row {
        const char* what;
        int adapter;
        // One status covers country, domain and QoS: the driver answers all three or none.
        WcStatus status;
        std::u16string country;
        uint32_t domain;
    };
    const Row rows[] = {
        {"the maker's driver in the US", 0, WC_STATUS_SUCCESS, u"US", WC_REGULATORY_DOMAIN_FCC},
        {"a foreign driver", 1, WC_STATUS_NOT_SUPPORTED, u"", 0},
    };
    for (const Row& row : rows) {
        // A reference of the row's own, released at the end of the loop. In the first row it is
        // taken beside the fixture's adapter_.
        WcAdapter* adapter = Adapter(row.adapter);
        WcAdapterDriver* driver = nullptr;
        ASSERT_EQ(adapter->GetAdapterDriver(&driver, 0), WC_STATUS_SUCCESS);
        // Empty and 0 before the calls, which is also what is expected after a call that is not
        // supported.
        std::u16string country;
        uint32_t domain = 0;
        EXPECT_EQ(driver->GetCountry(&country), row.status) << row.what;
        EXPECT_EQ(driver->GetRegulatoryDomain(&domain), row.status) << row.what;
        // The answer is the status itself, with no output value.
        EXPECT_EQ(driver->GetQosSupport(), row.status) << row.what;
        EXPECT_EQ(country, row.country) << row.what;
        EXPECT_EQ(domain, row.domain) << row.what;
        WcDriverStatistics statistics;
        // Statistics and the radio sample work with both drivers, whatever the row's status says.
        EXPECT_EQ(driver->GetStatistics(&statistics), WC_STATUS_SUCCESS) << row.what;
        WcRadioSample sample;
        ASSERT_EQ(driver->GetRadioSample(&sample), WC_STATUS_SUCCESS);
        // A driver that does not report its noise floor yields 0, and the sample as a whole still
        // succeeds.
        EXPECT_EQ(sample.noiseFloor, row.adapter == 0 ? -92 : 0) << row.what;
        adapter->Release();
    }
    EXPECT_EQ(driver_->GetCountry(nullptr), WC_STATUS_INVALID_PARAMETER);
    WcIpInfo* info = nullptr;
    // This configuration bridges the adapter to no interface, so the question itself is not
    // supported. That differs from WC_STATUS_NOT_FOUND, the answer for a bridged interface that
    // has gone.
    EXPECT_EQ(adapter_->GetIpInfo(&info), WC_STATUS_NOT_SUPPORTED) << "no Linux interface";
    EXPECT_EQ(info, nullptr);
}

}  // namespace
}  // namespace clientcore_test
