// The adapter monitor's link details, scan list and counters, sampled from a simulated radio
// whose association, networks and traffic change.
#include <algorithm>

#include "monitor_fixture.h"

namespace guicore_test {
namespace {

// The BSSID of Cafe as ConfigText gives it. The scan list test takes that network off the air by
// this address, so the two must stay equal.
const driver::MacAddress kCafe{0x02, 0, 0, 0, 0x02, 0x02};

// The maker's 802.11n adapter with WMM in the US beside a foreign driver's adapter that tells
// neither noise floor, country, WMM nor 802.11n.
class MonitorLink : public Monitor {
protected:
    // The expected values of the tests are derived from these lines, so a changed figure here
    // changes the tables below: noise_floor -92, for one, is read back as "92". Home is the one
    // network with WMM and 802.11n, Cafe the one on a 5 GHz channel, and Peer the one ad hoc
    // network. The second adapter hears Home with the same settings, so what differs in its
    // answers comes from the adapter.
    std::string ConfigText() const override {
        return "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\nmac 00:11:22:33:44:55\n"
               "driver_id 0x17EC\nht yes\nwmm yes\nnoise_floor -92\ncountry US\n"
               "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n"
               "  wmm yes\n  ht yes\n"
               "access_point 02:00:00:00:02:02\n  ssid Cafe\n  channel 36\n  rssi -70\n"
               "access_point 02:00:00:00:03:03\n  ssid Old\n  channel 1\n  rssi -86\n"
               "  rates hex:82848B96\n"
               "access_point 02:00:00:00:05:05\n  ssid Peer\n  channel 11\n  mode ibss\n"
               "adapter {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\nmac 00:11:22:33:44:77\n"
               "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n"
               "  wmm yes\n  ht yes\n";
    }
};

// A getter's answer: its status and, on success, its value as text.
struct Answer {
    WgStatus status;
    std::u16string value;
    // Compares status and text together, so an expected failure matches only an answer whose text
    // is empty, which both Ask overloads see to.
    bool operator==(const Answer&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints readable answers when a comparison
// fails. Each UTF-16 unit is narrowed to a char, which suits the ASCII values used here.
void PrintTo(const Answer& a, std::ostream* os) {
    *os << a.status << " \"" << std::string(a.value.begin(), a.value.end()) << "\"";
}

using TextGetter = WgStatus (WgAdapterMonitor::*)(std::u16string*);

// The text is dropped unless the getter succeeded, so a test does not depend on what a failing
// getter leaves in its output.
Answer Ask(WgAdapterMonitor* monitor, TextGetter getter) {
    std::u16string text;
    const WgStatus status = (monitor->*getter)(&text);
    return {status, status == WG_STATUS_SUCCESS ? text : u""};
}
// A number's answer in decimal.
template <typename Number>
Answer Ask(WgAdapterMonitor* monitor, WgStatus (WgAdapterMonitor::*getter)(Number*)) {
    // Starts at zero because the number is turned into digits before the status is looked at, and
    // a failing getter may not have written it.
    Number value = 0;
    const WgStatus status = (monitor->*getter)(&value);
    const std::string digits = std::to_string(value);
    return {status,
            status == WG_STATUS_SUCCESS ? std::u16string(digits.begin(), digits.end()) : u""};
}

// The empty text equals what Ask gives for each status other than success.
constexpr Answer kNotReady{WG_STATUS_NOT_READY, u""};
constexpr Answer kNotSupported{WG_STATUS_NOT_SUPPORTED, u""};
Answer Ok(std::u16string value) {
    return {WG_STATUS_SUCCESS, std::move(value)};
}

TEST_F(MonitorLink, LinkDetailsFollowTheAssociation) {
    // Each association (none, then a network joined) of an adapter and what the getters answer.
    struct Row {
        const char* what;
        // 0 is the maker's adapter and 1 the foreign one, in the order of ConfigText.
        int adapter;
        const char16_t* ssid;  // null: not associated
        // Each is compared with one getter in the loop below; mic holds the answer of GetCKIP and
        // sme the adapter state, 500 without an association and 501 with one.
        Answer mode, txRate, noise, qos, width, mimo, domain, mic, sme;
    };
    const Answer us = Ok(u"16");  // WC_REGULATORY_DOMAIN_FCC
    // The unassociated row has to stay first: the loop has no step that leaves a network, so
    // adapter 0 would still be joined after a later row. The first and last associated rows show
    // the adapter's part: on Home the maker's adapter answers "802.11gn" and 65 Mbps, the foreign
    // one "802.11g" and 54 Mbps.
    const Row rows[] = {
        {"not associated", 0, nullptr, kNotReady, Ok(u"0 Mbps"), Ok(u"92"), Ok(u"0"), kNotReady,
         kNotReady, us, kNotReady, Ok(u"500")},
        {"an 802.11n network with WMM", 0, u"Home", Ok(u"802.11gn"), Ok(u"65 Mbps"), Ok(u"92"),
         Ok(u"1"), Ok(u"1"), Ok(u"2"), us, Ok(u"None"), Ok(u"501")},
        {"a 5 GHz network at -70 dBm", 0, u"Cafe", Ok(u"802.11a"), Ok(u"36 Mbps"), Ok(u"92"),
         Ok(u"0"), Ok(u"1"), kNotSupported, us, Ok(u"None"), Ok(u"501")},
        {"an 802.11b network at -86 dBm", 0, u"Old", Ok(u"802.11b"), Ok(u"5.5 Mbps"), Ok(u"92"),
         Ok(u"0"), Ok(u"1"), kNotSupported, us, Ok(u"None"), Ok(u"501")},
        {"a foreign adapter on the 802.11n network", 1, u"Home", Ok(u"802.11g"), Ok(u"54 Mbps"),
         kNotSupported, Ok(u"0"), Ok(u"1"), kNotSupported, kNotSupported, Ok(u"None"), Ok(u"501")},
    };
    for (const Row& row : rows) {
        // The reference got here is given back by Release at the end of the pass.
        WcAdapter* adapter = Adapter(row.adapter);
        ASSERT_NE(adapter, nullptr);
        if (row.ssid != nullptr) {
            Join(adapter, row.ssid);
        }
        // Each row starts its own monitor after the join, so no sample of the previous association
        // can answer for this one.
        const MonitorPtr monitor = StartMonitor(adapter);
        ASSERT_NE(monitor, nullptr);
        NextSample(monitor.get());
        WgAdapterMonitor* m = monitor.get();
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetWirelessMode), row.mode) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetTxRate), row.txRate) << row.what;
        // Stands outside the table because no row carries traffic: without a received frame the
        // rate is zero even when associated. The next test carries frames and sees 65 Mbps.
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetRxRate), Ok(u"0 Mbps")) << row.what << ": no frame";
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetNoiseFloor), row.noise) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetQosInfo), row.qos) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetChannelWidthInfo), row.width) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetMIMOPowerSaveMode), row.mimo) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetRegulatoryDomain), row.domain) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetCKIP), row.mic) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetSmeStatus), row.sme) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetIsCckmEnabled), Ok(u"0")) << row.what;
        EXPECT_EQ(Ask(m, &WgAdapterMonitor::GetIsMfpEnabled), Ok(u"0")) << row.what;
        // What the radio never tells.
        for (const TextGetter getter :
             {&WgAdapterMonitor::GetAPName, &WgAdapterMonitor::GetAPIPAddress,
              &WgAdapterMonitor::GetExtChannel, &WgAdapterMonitor::GetExtFrequency,
              &WgAdapterMonitor::GetTransmitPower}) {
            // The element type TextGetter selects the text overload of Ask.
            EXPECT_EQ(Ask(m, getter), kNotSupported) << row.what;
        }
        // Kept out of the table since the value depends on the time that has passed since the
        // join; the check below accepts a range.
        const Answer upTime = Ask(m, &WgAdapterMonitor::GetUpTime);
        if (row.ssid == nullptr) {
            EXPECT_EQ(upTime, kNotReady) << row.what;
        } else {
            EXPECT_EQ(upTime.status, WG_STATUS_SUCCESS) << row.what;
            // "0:00:0N": joined within the last ten seconds.
            EXPECT_TRUE(upTime.value.size() == 7 && upTime.value.starts_with(u"0:00:0"))
                << row.what;
        }
        adapter->Release();
    }
}

// Traffic and a mismatch are made both before and after the first sample, so that relative and
// cumulative counting must give different numbers.
TEST_F(MonitorLink, TheReceiveRateAndTheCountersFollowTheTraffic) {
    Join(adapter_, u"Peer");  // an infrastructure profile meets an ad hoc network: a mismatch
    // Joins Home after the mismatch so that the frames below travel over an association.
    Join(adapter_, u"Home");
    // Each frame has 1000 bytes, which gives the byte counts expected below. The ASSERT in this
    // lambda leaves only the lambda, not the test.
    const auto carry = [](driver::test::Direction direction, driver::test::Addressing addressing,
                          uint32_t frames) {
        ASSERT_TRUE(
            driver::test::CarryTraffic(kAdapterName, {direction, addressing, frames, 1000}));
    };
    using driver::test::Addressing;
    using driver::test::Direction;
    carry(Direction::Transmit, Addressing::Unicast, 5);  // before the monitor's first sample

    // NewMonitor leaves the monitor unstarted, which the checks for a missing first sample need.
    const MonitorPtr owned = NewMonitor(adapter_);
    ASSERT_NE(owned, nullptr);
    WgAdapterMonitor* monitor = owned.get();
    WcDriverStatistics statistics;
    WcDriverStatisticData2 data2;
    EXPECT_EQ(monitor->GetDriverStatistics(&statistics), WG_STATUS_NOT_READY);
    // Not ready ranks before the null pointer: the answer is the same as with a valid one.
    EXPECT_EQ(monitor->GetDriverStatistics(nullptr), WG_STATUS_NOT_READY);
    // The list starts with one entry and the flag with -1, so the checks show that the call itself
    // clears both, even though it fails.
    std::vector<WcBSSID> networks{WcBSSID{}};
    int valid = -1;
    EXPECT_EQ(monitor->GetBssidList(networks, &valid), WG_STATUS_NOT_READY);
    EXPECT_TRUE(networks.empty());
    EXPECT_EQ(valid, 0) << "the caller's flag is set before the first sample too";
    WgMonitorState state;
    state.SetRefreshInterval(20);
    ASSERT_EQ(monitor->SetMonitorState(state), WG_STATUS_SUCCESS);
    ASSERT_EQ(monitor->StartMonitoring(), WG_STATUS_SUCCESS);
    // This sample becomes the base of the relative counts, so it must come after the first 5
    // frames and before the next 10.
    NextSample(monitor);
    // The second mismatch, this time after the base sample.
    Join(adapter_, u"Peer");
    Join(adapter_, u"Home");
    carry(Direction::Transmit, Addressing::Unicast, 10);
    carry(Direction::Receive, Addressing::Broadcast, 3);
    // The counters are answered from samples, so one has to be taken after the traffic before they
    // are read.
    NextSample(monitor);

    struct Row {
        const char* what;
        int cumulative;
        uint64_t unicastSent, bytesSent, broadcastReceived;
        uint32_t apMismatches;
    };
    // Sent before the base sample were 5 frames and after it 10, hence 10 relative and 5 + 10 = 15
    // cumulative. The mismatches go 1 and 1 + 1 = 2 in the same way. The 3 broadcast frames all
    // came after the base, so both rows expect 3.
    const Row rows[] = {
        {"relative: since the monitor's first sample", 0, 10, 10 * 1000, 3, 1},
        {"cumulative: since the adapter arrived", 1, 15, 15 * 1000, 3, 2},
    };
    for (const Row& row : rows) {
        // The mode is switched with no new traffic and no wait for a sample: the same counts are
        // only presented differently.
        state.SetCumulative(row.cumulative);
        ASSERT_EQ(monitor->SetMonitorState(state), WG_STATUS_SUCCESS);
        ASSERT_EQ(monitor->GetDriverStatistics(&statistics), WG_STATUS_SUCCESS) << row.what;
        EXPECT_EQ(statistics.counters[3], row.unicastSent) << row.what;
        EXPECT_EQ(statistics.counters[4], row.bytesSent) << row.what;
        EXPECT_EQ(statistics.counters[14], row.broadcastReceived) << row.what;
        ASSERT_EQ(monitor->GetDriverStatisticsData2(&data2), WG_STATUS_SUCCESS) << row.what;
        EXPECT_EQ(data2.apMismatches, row.apMismatches) << row.what;
    }
    std::u16string rate;
    EXPECT_EQ(monitor->GetRxRate(&rate), WG_STATUS_SUCCESS);
    EXPECT_EQ(rate, u"65 Mbps");

    // Paused, the counters stay; resumed, they catch up.
    ASSERT_EQ(monitor->PauseMonitoring(), WG_STATUS_SUCCESS);
    // Read after the pause; read before it, a sample at the short interval could still raise the
    // count and fail the wait below.
    const uint64_t taken = monitor->GetSampleCount();
    carry(Direction::Transmit, Addressing::Multicast, 4);
    // The wait of 100 spans five intervals of 20, enough for a running monitor to have sampled.
    EXPECT_FALSE(monitor->WaitForSampleAfter(taken, 100));
    ASSERT_EQ(monitor->GetDriverStatistics(&statistics), WG_STATUS_SUCCESS);
    // No multicast frame was sent before the pause, so this stays 0 until the 4 frames are sampled
    // after the resume.
    EXPECT_EQ(statistics.counters[1], 0u);
    ASSERT_EQ(monitor->ResumeMonitoring(), WG_STATUS_SUCCESS);
    NextSample(monitor);
    ASSERT_EQ(monitor->GetDriverStatistics(&statistics), WG_STATUS_SUCCESS);
    EXPECT_EQ(statistics.counters[1], 4u);
}

TEST_F(MonitorLink, ANewIntervalAndAResumeTakeEffectAtOnce) {
    const MonitorPtr owned = NewMonitor(adapter_);
    ASSERT_NE(owned, nullptr);
    WgAdapterMonitor* monitor = owned.get();
    WgMonitorState state;
    state.SetRefreshInterval(60000);  // far beyond each wait below
    ASSERT_EQ(monitor->SetMonitorState(state), WG_STATUS_SUCCESS);
    ASSERT_EQ(monitor->StartMonitoring(), WG_STATUS_SUCCESS);
    ASSERT_TRUE(monitor->WaitForSampleAfter(0, 5000)) << "the first sample at the start";

    state.SetRefreshInterval(20);
    // The count is read before the new state is set, so that a sample caused by the change itself
    // is not missed.
    uint64_t taken = monitor->GetSampleCount();
    ASSERT_EQ(monitor->SetMonitorState(state), WG_STATUS_SUCCESS);
    // One early sample could come from the change alone. Waiting beyond taken + 2 asks for at
    // least three, which the old interval of 60000 could not give within 5000.
    EXPECT_TRUE(monitor->WaitForSampleAfter(taken + 2, 5000)) << "sampling at the new interval";

    state.SetRefreshInterval(60000);
    taken = monitor->GetSampleCount();
    ASSERT_EQ(monitor->SetMonitorState(state), WG_STATUS_SUCCESS);
    // Waits for a sample after the return to the long interval, so that the next one due by the
    // timer is far away when the pause and resume follow.
    ASSERT_TRUE(monitor->WaitForSampleAfter(taken, 5000));
    ASSERT_EQ(monitor->PauseMonitoring(), WG_STATUS_SUCCESS);
    // Read while paused and with the timer far off, so a higher count can be put down to the
    // resume.
    taken = monitor->GetSampleCount();
    ASSERT_EQ(monitor->ResumeMonitoring(), WG_STATUS_SUCCESS);
    EXPECT_TRUE(monitor->WaitForSampleAfter(taken, 5000)) << "a sample at the resume";
}

TEST_F(MonitorLink, TheScanListFollowsTheAirAndTheAdapter) {
    const MonitorPtr monitor = StartMonitor(adapter_);
    ASSERT_NE(monitor, nullptr);
    // Reads the scan list through the monitor, expecting success and a valid flag, and returns the
    // names sorted, since the order of the list is not under test. The blank entry put in
    // beforehand would show up as an extra empty name if the call appended to the list instead of
    // replacing it.
    const auto ssids = [&] {
        std::vector<WcBSSID> list{WcBSSID{}};
        int valid = -1;
        EXPECT_EQ(monitor->GetBssidList(list, &valid), WG_STATUS_SUCCESS);
        EXPECT_EQ(valid, 1);
        std::vector<std::u16string> names;
        for (const WcBSSID& network : list) {
            names.push_back(network.ssid);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    NextSample(monitor.get());
    // The ad hoc network Peer is listed along with the three infrastructure ones.
    EXPECT_EQ(ssids(), (std::vector<std::u16string>{u"Cafe", u"Home", u"Old", u"Peer"}));

    driver::AccessPointConfig park;
    park.bssid = {0x02, 0, 0, 0, 0x04, 0x04};
    park.ssid = {'P', 'a', 'r', 'k'};
    park.channel = 11;
    ASSERT_TRUE(driver::test::PutAccessPoint(kAdapterName, park));
    ASSERT_TRUE(driver::test::LoseAccessPoint(kAdapterName, kCafe));
    WcAdapterDriver* driver = nullptr;
    ASSERT_EQ(adapter_->GetAdapterDriver(&driver, 0), WC_STATUS_SUCCESS);
    // The refresh stands between the changes on the air and the next sample, so that the sample
    // reads a list made after both changes.
    ASSERT_EQ(driver->RefreshBSSISList(), WC_STATUS_SUCCESS);
    NextSample(monitor.get());
    EXPECT_EQ(ssids(), (std::vector<std::u16string>{u"Home", u"Old", u"Park", u"Peer"}));

    // The adapter gone, the driver answers neither list nor counters.
    ASSERT_TRUE(driver::test::RemoveAdapter(kAdapterName));
    NextSample(monitor.get());
    std::vector<WcBSSID> list{WcBSSID{}};
    int valid = -1;
    // With the adapter gone the call still succeeds; the empty list and the flag of 0 tell that
    // there is nothing valid. A caller that looks at the status alone would take this for an empty
    // air. The counters, by contrast, report failure, and the state getter succeeds with the
    // removed state.
    EXPECT_EQ(monitor->GetBssidList(list, &valid), WG_STATUS_SUCCESS);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(valid, 0);
    WcDriverStatistics statistics;
    EXPECT_EQ(monitor->GetDriverStatistics(&statistics), WG_STATUS_FAILURE);
    uint32_t state = 0;
    EXPECT_EQ(monitor->GetSmeStatus(&state), WG_STATUS_SUCCESS);
    EXPECT_EQ(state, WC_ADAPTER_STATE_REMOVED);
}

}  // namespace
}  // namespace guicore_test
