// The client software selection on the headless back end: the choice dialog's layout rules and
// what OK writes, and the progress dialog following the client library's switch on a driven clock.
#include <gtest/gtest.h>

#include "client_select_ids.h"
#include "simulated_adapter.h"
#include "vn_client_select_dlg.h"
#include "window_testing/headless_fixture.h"

namespace {

// Runs two dialogs modally on the headless back end against a simulated adapter. The user's clicks
// and the checks are queued as idle steps before DoModal, because DoModal returns only once one of
// those steps has closed the dialog. The fixture starts the radio with this utility as the active
// client, and each test changes that as it needs. Results are read from the dialog's return code,
// from GetSelection and from the ShowFastSwitchDialog value in the registry.
class ClientSelect : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        radio_.Start("");
        radio_.Adapter()->SetActiveSupplicant(kVnClientThisUtility);
    }
    void TearDown() override {
        // The radio stops before the base fixture goes down, the reverse of the order in SetUp.
        radio_.Stop();
        Headless::TearDown();
    }
    static DWORD ShowFastSwitch() {
        WgRegKey key;
        // Starts at 99, which no test expects, so a key that cannot be opened shows up as a
        // mismatch and not as a plausible 0 or 1.
        DWORD value = 99;
        if (key.OpenKey(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
            key.GetValue(u"ShowFastSwitchDialog", &value);
        }
        return value;
    }
    SimulatedAdapter radio_;
};

TEST_F(ClientSelect, ChoiceShowsTheSelectionAndOkReturnsTheNewOneAndTheStartUpFlag) {
    struct Case {
        uint32_t selection, vendor_mode;
        int show_check_box;
        bool tick_box;
        int click;  // the radio the user picks
        uint32_t chosen;
        DWORD show_fast_switch;
    };
    // Ticking the box and pressing OK stores 0; leaving it unticked stores 1, also when it is
    // hidden. The third case clicks no radio, so a third-party selection has to survive OK
    // although its own radio is not visible.
    const Case cases[] = {
        {kVnClientThisUtility, 0, 0, false, IDC_CLIENT_ZERO_CONFIG, kVnClientZeroConfig, 1},
        {kVnClientZeroConfig, 2, 1, true, IDC_CLIENT_THIS_UTILITY, kVnClientThisUtility, 0},
        {kVnClientThirdParty, 0, 1, false, 0, kVnClientThirdParty, 1},
    };
    // Kept outside the loop: the first case, in mode 0, fills these and the second, in mode 2, is
    // measured against them, so a mode 0 case has to come first.
    RECT template_utility{};
    RECT template_zero{};
    for (const Case& c : cases) {
        VnClientSelectDlg dialog(radio_.Root());
        dialog.SetSelection(c.selection);
        dialog.vendor_mode_ = c.vendor_mode;
        dialog.show_check_box_ = c.show_check_box;
        // Looks the control up on each call, since the dialog has no window until DoModal creates
        // it.
        auto item = [&](int id) {
            return ::GetDlgItem(dialog.m_hWnd, id);
        };
        Ui().AddIdleStep([&] {
            EXPECT_EQ(Record(dialog.m_hWnd).text, u"Select Client Software");
            EXPECT_EQ(Record(item(IDC_CLIENT_THIS_UTILITY)).check,
                      c.selection == kVnClientThisUtility);
            EXPECT_EQ(Record(item(IDC_CLIENT_ZERO_CONFIG)).check,
                      c.selection == kVnClientZeroConfig);
            EXPECT_EQ(Record(item(IDC_CLIENT_THIRD_PARTY)).check,
                      c.selection == kVnClientThirdParty);
            EXPECT_FALSE(Record(item(IDC_CLIENT_THIRD_PARTY)).visible) << "never visible";
            EXPECT_EQ(Record(item(IDC_CLIENT_DONT_SHOW)).visible, c.show_check_box != 0);
            // Vendor mode 2 moves both radios down by half the distance of their tops, keeping
            // their sizes; the first case (mode 0) shows the template's places.
            const RECT utility = Record(item(IDC_CLIENT_THIS_UTILITY)).rect;
            const RECT zero = Record(item(IDC_CLIENT_ZERO_CONFIG)).rect;
            if (c.vendor_mode != 2) {
                template_utility = utility;
                template_zero = zero;
            }
            // With tops 20 apart, for example, both radios would move down by 10. In the cases of
            // mode 0 the places are compared with themselves, so the second case alone tests the
            // move.
            const int shift =
                c.vendor_mode == 2 ? (template_zero.top - template_utility.top) / 2 : 0;
            // A distance of 1 would halve to 0, and the moved layout could not be told from the
            // template's.
            EXPECT_GT(template_zero.top - template_utility.top, 1);
            EXPECT_EQ(utility.top, template_utility.top + shift);
            EXPECT_EQ(zero.top, template_zero.top + shift);
            EXPECT_EQ(zero.bottom - zero.top, template_zero.bottom - template_zero.top);
            EXPECT_EQ(utility.left, template_utility.left);
            if (c.tick_box) {
                KrlUserClicks(item(IDC_CLIENT_DONT_SHOW));
            }
            if (c.click != 0) {
                KrlUserClicks(item(c.click));
            }
            KrlUserClicks(item(IDOK));
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetSelection(), c.chosen);
        EXPECT_EQ(ShowFastSwitch(), c.show_fast_switch);
    }
}

TEST_F(ClientSelect, CancelWritesNothing) {
    WgRegKey key;
    ASSERT_TRUE(key.OpenKey(HKEY_LOCAL_MACHINE, g_szSWRegPath));
    // A known 1 is stored first: the ticked box would turn it into 0 if Cancel wrote anything.
    key.SetValue(u"ShowFastSwitchDialog", static_cast<DWORD>(1));
    VnClientSelectDlg dialog(radio_.Root());
    dialog.show_check_box_ = 1;
    Ui().AddIdleStep([&] {
        KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_CLIENT_DONT_SHOW));
        KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_CLIENT_ZERO_CONFIG));
        KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDCANCEL));
    });
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetSelection(), kVnClientThisUtility);
    EXPECT_EQ(ShowFastSwitch(), 1u);
}

// Each 5 s tick moves the bar and reads the recorded client software; the tick after the one that
// saw the target shows the success text, and six ticks without it the failure text.
TEST_F(ClientSelect, ProgressReachesSuccessOnlyOnceTheClientLibrarySwitched) {
    struct Case {
        int switch_before_tick;  // the library switches before this tick; 0 never
        std::vector<int> positions;
        const char16_t* result;
    };
    // In the first case ticks 1 and 2 leave the bar at 5 and 10, the library switches just before
    // tick 2, and tick 3 jumps to the end at 25. In the second the bar reaches 25 at tick 5 and
    // stays there for tick 6.
    const Case cases[] = {
        {2, {5, 10, 25}, u"Client Software selection... SUCCESSFUL !!"},
        {0, {5, 10, 15, 20, 25, 25}, u"Client Software selection... FAILED !!Please try again."},
    };
    for (const Case& c : cases) {
        // Set again for each case, because the first one leaves the adapter on the third-party
        // client.
        radio_.Adapter()->SetActiveSupplicant(kVnClientThisUtility);
        VnClientSelectProgressDlg dialog;
        dialog.SetTarget(kVnClientThirdParty);
        auto item = [&](int id) {
            return ::GetDlgItem(dialog.m_hWnd, id);
        };
        std::vector<int> positions;
        Ui().AddIdleStep([&] {
            EXPECT_EQ(Record(item(IDC_CLIENT_PROGRESS_BAR)).position, 5);
            EXPECT_EQ(Record(item(IDC_CLIENT_PROGRESS_TEXT)).text,
                      u"Client Software selection in progress...");
        });
        for (int tick = 1; tick <= static_cast<int>(c.positions.size()); ++tick) {
            // The tick is captured by value: the steps run inside DoModal, after this loop has
            // ended.
            Ui().AddIdleStep([&, tick] {
                EXPECT_FALSE(Record(item(IDOK)).visible);
                if (tick == c.switch_before_tick) {
                    radio_.Adapter()->SetActiveSupplicant(kVnClientThirdParty);
                }
                Ui().AdvanceClock(VnClientSelectProgressDlg::kPeriodMs);
            });
            // The bar is read in a step of its own, after the one that advances the clock, so that
            // each recorded position is what a whole tick left.
            Ui().AddIdleStep(
                [&] { positions.push_back(Record(item(IDC_CLIENT_PROGRESS_BAR)).position); });
        }
        Ui().AddIdleStep([&] {
            EXPECT_EQ(Record(item(IDC_CLIENT_PROGRESS_TEXT)).text, c.result);
            EXPECT_TRUE(Record(item(IDOK)).visible);
            // OK has become visible with the result, and clicking it is what lets DoModal return.
            KrlUserClicks(item(IDOK));
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(positions, c.positions);
    }
}

}  // namespace
