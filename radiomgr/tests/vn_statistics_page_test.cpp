// The Diagnostics page and the Advanced Statistics dialog on the headless back end: the
// counters as the monitor reads them from the simulated radio, growing with its traffic past
// 32 bits, and the dialog's timer.
#include "vn_statistics_page.h"
#include "page_context_fixture.h"
#include "statistics_page_ids.h"

namespace {

using namespace radiomgr_test;
using namespace statistics_page;
using driver::test::Addressing;
using driver::test::Direction;

// Feeds frames to the simulated radio and compares the counters shown on the page and in its
// dialog with the sums expected. Both tests join the Home network, push traffic through Carry,
// have the monitor take it in with context_.SampleNow(), and then let a page refresh or the
// dialog's timer put it on screen. Count turns the shown text back into a number, and HomeSignal
// weakens the access point so that sending fails. Each test ends by removing the adapter, after
// which the counters must read zero.
class StatisticsPage : public PageTest {
protected:
    void Carry(Direction direction, Addressing addressing, uint32_t frames, uint32_t bytes) {
        ASSERT_TRUE(
            driver::test::CarryTraffic(kAdapterName, {direction, addressing, frames, bytes}));
    }
    // The text must start with plain digits: std::stoull throws on an empty text and stops at the
    // first character that is not a digit.
    static uint64_t Count(CWnd& window, int id) {
        const std::u16string text = Text(window, id);
        return std::stoull(std::string(text.begin(), text.end()));
    }
    // The Home access point again with another signal; the association stays.
    static void HomeSignal(int32_t rssi) {
        driver::AccessPointConfig home;
        home.bssid = {0x02, 0, 0, 0, 0x01, 0x01};
        home.ssid = {'H', 'o', 'm', 'e'};
        home.channel = 6;
        home.rssi = rssi;
        home.privacy = true;
        const std::string key = "correct horse battery";
        home.key.assign(key.begin(), key.end());
        ASSERT_TRUE(driver::test::PutAccessPoint(kAdapterName, home));
    }
};

TEST_F(StatisticsPage, CountersGrowWithTheRadiosTrafficPast32Bits) {
    Join(Profile(u"Home profile", u"Home"));
    VnStatisticsPage page(context_);
    Show(page);
    page.PeriodicRefresh();
    // The control, its counter's growth over the traffic below.
    const std::pair<int, uint64_t> grown[] = {
        {1164, 7},  {1166, 5},  {1168, 3000000},    {1170, 4500001200},
        {1172, 11}, {1177, 13}, {1179, 4000000000}, {1181, 6000000002400},
    };
    // Readings taken before the traffic, so that frames counted while joining do not disturb the
    // growth compared below.
    std::map<int, uint64_t> before;
    for (const auto& [control, growth] : grown) {
        before[control] = Count(page, control);
    }
    // Bytes sent: 3000000 * 1500 + 7 * 100 + 5 * 100 = 4500001200, the growth expected in 1170 and
    // already more than 32 bits hold.
    Carry(Direction::Transmit, Addressing::Unicast, 3000000, 1500);  // 4.5 GB
    Carry(Direction::Transmit, Addressing::Multicast, 7, 100);
    Carry(Direction::Transmit, Addressing::Broadcast, 5, 100);
    // Bytes received: 4000000000 * 1500 + 11 * 100 + 13 * 100 = 6000000002400, expected in 1181.
    // The frame count itself still fits the uint32_t parameter.
    Carry(Direction::Receive, Addressing::Unicast, 4000000000, 1500);  // 6 TB
    Carry(Direction::Receive, Addressing::Multicast, 11, 100);
    Carry(Direction::Receive, Addressing::Broadcast, 13, 100);
    // The sample comes first because the page shows what the monitor last read, not the radio's
    // live counters.
    context_.SampleNow();
    page.PeriodicRefresh();
    for (const auto& [control, growth] : grown) {
        EXPECT_EQ(Count(page, control) - before[control], growth) << control;
    }
    EXPECT_EQ(Text(page, 1163), u"Multicast Packets:");
    EXPECT_TRUE(Enabled(page, kAdvancedStatistics));
    EXPECT_TRUE(Enabled(page, kAdapterInformation));

    // The monitor goes: the last counters stay. The adapter goes: its reads fail, zeros.
    const std::u16string sent = Text(page, 1170);
    context_.no_monitor = true;
    page.PeriodicRefresh();
    EXPECT_EQ(Text(page, 1170), sent);
    EXPECT_FALSE(Enabled(page, kAdvancedStatistics)) << "no monitor: the adapter is not ready";
    EXPECT_FALSE(Enabled(page, kAdapterInformation));
    // With the monitor back, the page reads again, so the zeros below come from failed reads and
    // not from a page that stopped updating.
    context_.no_monitor = false;
    ASSERT_TRUE(driver::test::RemoveAdapter(kAdapterName));
    context_.SampleNow();
    page.PeriodicRefresh();
    EXPECT_EQ(Text(page, 1170), u"0");
    EXPECT_EQ(Text(page, 1181), u"0");
}

TEST_F(StatisticsPage, AdvancedStatisticsFollowTheRadioOnTheDisplayInterval) {
    Join(Profile(u"Home profile", u"Home"));
    WgMonitorState state;
    // One second between updates, which the clock steps of 999, 1 and 1000 below rely on.
    state.SetRefreshInterval(1000);
    context_.Monitor()->SetMonitorState(state);
    Carry(Direction::Transmit, Addressing::Unicast, 10, 3000);  // above the RTS threshold
    // Sent in two halves because 6000000000 frames do not fit the uint32_t count of one call.
    Carry(Direction::Receive, Addressing::Unicast, 3000000000, 100);
    Carry(Direction::Receive, Addressing::Unicast, 3000000000, 100);
    context_.SampleNow();
    VnStatisticsPage page(context_);
    Show(page);

    // Looks the dialog up afresh by one of its controls, since the page creates it and the test
    // holds no pointer to it. Null means that it is closed.
    auto dialog = [] {
        for (HWND window : KrlTopLevelWindows()) {
            if (::GetDlgItem(window, 1061) != nullptr) {
                return CWnd::FromHandle(window);
            }
        }
        return static_cast<CWnd*>(nullptr);
    };
    std::map<int, uint64_t> shown;
    // The steps are queued before the click because the dialog is modal: they run one after
    // another while Click is still waiting, and share the first readings through shown.
    Ui().AddIdleStep([&] {
        CWnd* advanced = dialog();
        ASSERT_NE(advanced, nullptr);
        EXPECT_EQ(Record(advanced->m_hWnd).text, u"Advanced Statistics");
        for (int id : {1051, 1055, 1061, 1063, 1067, 1069, 1087}) {
            shown[id] = Count(*advanced, id);
        }
        EXPECT_GE(shown[1063], 10u) << "RTS frames";
        EXPECT_EQ(shown[1061], 0u) << "No CTS Frames: every RTS answered at a clean signal";
        EXPECT_EQ(shown[1069], shown[1051]) << "ACK Frames: the frames sent too";
        EXPECT_GE(shown[1087], 6000000000u) << "MIC OK: every encrypted frame received";
        EXPECT_EQ(Text(*advanced, 1081), u"") << "the hidden CTS row is not filled";
        // A signal too weak to carry: every RTS of a burst goes unanswered, its frames dropped.
        HomeSignal(-90);
        // Ten frames with 7 tries each give 70 unanswered RTS frames and 10 dropped frames, the
        // figures checked once the timer fires.
        Carry(Direction::Transmit, Addressing::Unicast, 10, 3000);
        context_.SampleNow();
        // One millisecond short of the interval, so the next step can prove that the new sample is
        // not shown early.
        Ui().AdvanceClock(999);
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Count(*dialog(), 1061), 0u) << "not yet due";
        Ui().AdvanceClock(1);
    });
    Ui().AddIdleStep([&] {
        CWnd& advanced = *dialog();
        EXPECT_EQ(Count(advanced, 1061), 70u) << "No CTS Frames: RTS minus CTS, 7 tries each";
        EXPECT_EQ(Count(advanced, 1067) - shown[1067], 70u) << "RTS frames unanswered";
        EXPECT_EQ(Count(advanced, 1063) - shown[1063], 70u);
        EXPECT_EQ(Count(advanced, 1055) - shown[1055], 10u) << "frames dropped after every retry";
        ASSERT_TRUE(driver::test::RemoveAdapter(kAdapterName));
        context_.SampleNow();
        Ui().AdvanceClock(1000);
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Text(*dialog(), 1051), u"0") << "a failed read shows zeros";
        EXPECT_EQ(Text(*dialog(), 1087), u"0");
        KrlUserClicks(::GetDlgItem(dialog()->m_hWnd, IDOK));
    });
    // Returns only after the last step has pressed OK, so the lookup that follows must find no
    // dialog.
    Click(page, kAdvancedStatistics);
    EXPECT_EQ(dialog(), nullptr);
}

}  // namespace
