// The display settings dialog on the headless back end: the state shown, edited and handed back.
#include <gtest/gtest.h>

#include "display_settings_ids.h"
#include "vn_display_settings_dlg.h"
#include "window_testing/headless_fixture.h"

namespace {

using DisplaySettings = Headless;

// The interval is in milliseconds, as the cases show: 2500 appears in the dialog as "2", and a
// typed "3" comes back as 3000.
WgMonitorState State(int dbm, uint32_t interval, int cumulative) {
    WgMonitorState state;
    state.SetDbm(dbm);
    state.SetRefreshInterval(interval);
    state.SetCumulative(cumulative);
    return state;
}

TEST_F(DisplaySettings, ShowsTheStateInWholeSecondsAndOkHandsBackTheEdits) {
    struct Case {
        WgMonitorState in;
        const char16_t* shown_seconds;
        int dbm_checked, cumulative_checked;
        int click_units, click_data;  // radio ids the user clicks
        const char16_t* typed;
        WgMonitorState out;
    };
    // The first case drops the fraction, 2500 ms giving "2"; the other two show the limits of 1
    // and 5, with 0 shown as "1" and 9000 as "5". On OK the typed digit times 1000 replaces the
    // interval, so "1" gives 1000.
    const Case cases[] = {
        {State(0, 2500, 0), u"2", 0, 0, IDC_UNITS_DBM, IDC_DATA_CUMULATIVE, u"3",
         State(1, 3000, 1)},
        {State(1, 0, 1), u"1", 1, 1, IDC_UNITS_PERCENT, IDC_DATA_RELATIVE, u"5", State(0, 5000, 0)},
        {State(0, 9000, 1), u"5", 0, 1, IDC_UNITS_PERCENT, IDC_DATA_CUMULATIVE, u"1",
         State(0, 1000, 1)},
    };
    for (const Case& c : cases) {
        VnDisplaySettingsDlg dialog;
        dialog.state_ = c.in;
        auto item = [&](int id) {
            return ::GetDlgItem(dialog.m_hWnd, id);
        };
        // Queued before DoModal because that call does not return until the dialog closes. The
        // item lambda reads m_hWnd at each call, so it finds the controls once the window exists.
        Ui().AddIdleStep([&] {
            EXPECT_EQ(Record(dialog.m_hWnd).text, u"Display Settings");
            EXPECT_EQ(Record(item(IDC_REFRESH_SECONDS)).text, c.shown_seconds);
            EXPECT_EQ(Record(item(IDC_REFRESH_SECONDS)).text_limit, 1);
            EXPECT_EQ(Record(item(IDC_UNITS_DBM)).check, c.dbm_checked);
            // The two units buttons exclude each other, so percent must be the complement of dBm.
            EXPECT_EQ(Record(item(IDC_UNITS_PERCENT)).check, 1 - c.dbm_checked);
            EXPECT_EQ(Record(item(IDC_DATA_CUMULATIVE)).check, c.cumulative_checked);
            KrlUserClicks(item(c.click_units));
            KrlUserClicks(item(c.click_data));
            KrlUserTypes(item(IDC_REFRESH_SECONDS), c.typed);
            KrlUserClicks(item(IDOK));
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.state_.GetDbm(), c.out.GetDbm());
        EXPECT_EQ(dialog.state_.GetRefreshInterval(), c.out.GetRefreshInterval());
        EXPECT_EQ(dialog.state_.GetCumulative(), c.out.GetCumulative());
    }
}

TEST_F(DisplaySettings, AnIntervalOutOfRangeIsRefusedAndCancelKeepsTheState) {
    VnDisplaySettingsDlg dialog;
    dialog.state_ = State(1, 4000, 1);
    auto item = [&](int id) {
        return ::GetDlgItem(dialog.m_hWnd, id);
    };
    for (const char16_t* typed : {u"9", u"0"}) {
        // The step runs inside DoModal, after this loop has ended, so typed is captured by value;
        // a reference to the loop variable would dangle. The dialog and item outlive the step.
        Ui().AddIdleStep([&, typed] {
            KrlUserTypes(item(IDC_REFRESH_SECONDS), typed);
            KrlUserClicks(item(IDOK));
        });
    }
    Ui().AddIdleStep([&] {
        ASSERT_EQ(Ui().message_boxes.size(), 2u);
        EXPECT_EQ(Ui().message_boxes[0].text, u"Enter an integer between 1 and 5.");
        EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays open";
        // An edit is made before Cancel so that GetDbm() still being 1 proves the edit was
        // dropped.
        KrlUserClicks(item(IDC_UNITS_PERCENT));
        KrlUserClicks(item(IDCANCEL));
    });
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.state_.GetDbm(), 1);
    EXPECT_EQ(dialog.state_.GetRefreshInterval(), 4000u);
    EXPECT_EQ(dialog.state_.GetCumulative(), 1);
}

}  // namespace
