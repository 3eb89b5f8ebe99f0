// The Diagnostics page and the Advanced Statistics dialog on the headless back end: the
// counters as the monitor delivers them, 64-bit ones in full, and the dialog's timer.
#include "vn_statistics_page.h"
#include "page_context_fixture.h"
#include "statistics_page_ids.h"

namespace {

using namespace radiomgr_test;
using namespace statistics_page;

class StatisticsPage : public PageTest {};

TEST_F(StatisticsPage, CountersAreShownAsDeliveredAndZeroAfterAFailedRead) {
    VnCounters counters{};
    for (size_t i = 0; i < counters.size(); ++i) {
        counters[i] = 100 + i;
    }
    counters[4] = 4294967296ull;             // transmitted bytes, above 32 bits
    counters[16] = 18446744073709551615ull;  // received bytes, the largest counter
    context_.statistics = counters;
    VnStatisticsPage page(context_);
    Show(page);
    page.PeriodicRefresh();
    const std::pair<int, std::u16string> shown[] = {
        {1164, u"101"}, {1166, u"102"}, {1168, u"103"}, {1170, u"4294967296"},
        {1172, u"113"}, {1177, u"114"}, {1179, u"115"}, {1181, u"18446744073709551615"},
    };
    for (const auto& [control, text] : shown) {
        EXPECT_EQ(Text(page, control), text) << control;
    }
    EXPECT_EQ(Text(page, 1163), u"Multicast Packets:");
    EXPECT_TRUE(Enabled(page, kAdvancedStatistics));
    EXPECT_TRUE(Enabled(page, kAdapterInformation));

    // The read fails: zeros. The monitor goes: the last counters stay.
    context_.statistics.reset();
    page.PeriodicRefresh();
    EXPECT_EQ(Text(page, 1170), u"0");
    context_.statistics = counters;
    page.PeriodicRefresh();
    context_.no_monitor = true;
    context_.statistics.reset();
    page.PeriodicRefresh();
    EXPECT_EQ(Text(page, 1170), u"4294967296");
    EXPECT_FALSE(Enabled(page, kAdvancedStatistics)) << "no monitor: the adapter is not ready";
    EXPECT_FALSE(Enabled(page, kAdapterInformation));
}

TEST_F(StatisticsPage, AdvancedStatisticsRefreshOnTheDisplayIntervalUntilClosed) {
    VnCounters counters{};
    counters[8] = 10;  // RTS
    counters[20] = 4;  // CTS
    counters[0] = 5000000000ull;
    context_.statistics = counters;
    VnStatistics2 second;
    second.apMismatches = 7;
    second.standardMicOk = 6000000000ull;
    context_.statistics2 = second;
    WgMonitorState state;
    state.SetRefreshInterval(1000);
    context_.Monitor()->SetMonitorState(state);
    VnStatisticsPage page(context_);
    Show(page);

    auto dialog = [] {
        for (HWND window : KrlTopLevelWindows()) {
            if (::GetDlgItem(window, 1061) != nullptr) {
                return CWnd::FromHandle(window);
            }
        }
        return static_cast<CWnd*>(nullptr);
    };
    Ui().AddIdleStep([&] {
        CWnd* advanced = dialog();
        ASSERT_NE(advanced, nullptr);
        EXPECT_EQ(Record(advanced->m_hWnd).text, u"Advanced Statistics");
        EXPECT_EQ(Text(*advanced, 1061), u"6") << "No CTS Frames: RTS minus CTS";
        EXPECT_EQ(Text(*advanced, 1051), u"5000000000");
        EXPECT_EQ(Text(*advanced, 1069), u"5000000000") << "ACK Frames: counter 0 too";
        EXPECT_EQ(Text(*advanced, 1148), u"7");
        EXPECT_EQ(Text(*advanced, 1087), u"6000000000");
        EXPECT_EQ(Text(*advanced, 1081), u"") << "the hidden CTS row is not filled";
        context_.statistics->at(8) = 30;
        Ui().AdvanceClock(999);
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Text(*dialog(), 1061), u"6") << "not yet due";
        Ui().AdvanceClock(1);
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Text(*dialog(), 1061), u"26");
        context_.statistics.reset();
        context_.statistics2.reset();
        Ui().AdvanceClock(1000);
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Text(*dialog(), 1051), u"0") << "a failed read shows zeros";
        EXPECT_EQ(Text(*dialog(), 1148), u"0");
        KrlUserClicks(::GetDlgItem(dialog()->m_hWnd, IDOK));
    });
    Click(page, kAdvancedStatistics);
    EXPECT_EQ(dialog(), nullptr);
}

}  // namespace
