// The zero-configuration prompt on the headless back end: its question, and what each answer
// writes and switches.
#include <gtest/gtest.h>

#include "fake_clientcore.h"
#include "guicore/guicore.h"
#include "registry_testing/temp_registry.h"
#include "vn_zero_config_prompt_dlg.h"
#include "window_testing/headless_fixture.h"
#include "zero_config_ids.h"

namespace {

// Gives each test a clean start by deleting the per-user NoZeroConfigMsg value, which Remembered
// reads back once the dialog has closed. The tests queue an idle step that plays the user, then
// call DoModal and check its result.
class ZeroConfigPrompt : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        ForgetAnswer();
    }
    // ASSERT_TRUE leaves only this function, so a caller carries on after a failure here. The
    // result of DeleteValue is ignored because the value may not exist.
    static void ForgetAnswer() {
        WgRegKey key;
        ASSERT_TRUE(key.CreateKey(HKEY_CURRENT_USER, g_szSWRegPath));
        key.DeleteValue(u"NoZeroConfigMsg");
    }
    // A missing key, a missing value and any number other than 1 all answer false, so false does
    // not show whether something was written.
    static bool Remembered() {
        WgRegKey key;
        DWORD value = 0;
        return key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath) &&
               key.GetValue(u"NoZeroConfigMsg", &value) && value == 1;
    }
};

TEST_F(ZeroConfigPrompt, ShowsTheQuestionWithTheDeviceNameAndTheLanguagesTexts) {
    fake::Adapter adapter;
    VnZeroConfigPromptDlg dialog(&adapter);
    // Queued before DoModal, which returns only once the dialog has ended; m_hWnd is read when the
    // step runs, not when it is queued.
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Record(dialog.m_hWnd).text, u"Disable Microsoft Wireless Configuration Manager");
        EXPECT_EQ(Record(::GetDlgItem(dialog.m_hWnd, IDC_ZERO_CONFIG_QUESTION)).text,
                  u"During installation, you chose not to use Microsoft Wireless Configuration "
                  u"Manager to control your Wireless LAN Adapter. However, it is currently enabled "
                  u"for this device. Do you want to disable it?");
        EXPECT_EQ(Record(::GetDlgItem(dialog.m_hWnd, IDC_ZERO_CONFIG_YES)).text, u"Yes");
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(ZeroConfigPrompt, EachAnswerWritesTheTickAndOnlyYesSwitchesOff) {
    struct Case {
        const char* what;
        bool tick;
        int button;
        bool adapter;
        WcStatus switch_result;
        INT_PTR result;
        bool remembered;
        std::vector<int> switches;
    };
    // An empty switches list means the adapter was not called, {0} that it was called once with 0.
    // In the failing case the call is still recorded, but the result is IDCANCEL.
    const Case cases[] = {
        {"no, ticked", true, IDC_ZERO_CONFIG_NO, true, WC_STATUS_SUCCESS, IDCANCEL, true, {}},
        {"no", false, IDC_ZERO_CONFIG_NO, true, WC_STATUS_SUCCESS, IDCANCEL, false, {}},
        {"yes", false, IDC_ZERO_CONFIG_YES, true, WC_STATUS_SUCCESS, IDOK, false, {0}},
        {"yes, ticked", true, IDC_ZERO_CONFIG_YES, true, WC_STATUS_SUCCESS, IDOK, true, {0}},
        {"yes, the switch fails",
         false,
         IDC_ZERO_CONFIG_YES,
         true,
         WC_STATUS_FAILURE,
         IDCANCEL,
         false,
         {0}},
        {"yes without an adapter",
         true,
         IDC_ZERO_CONFIG_YES,
         false,
         WC_STATUS_SUCCESS,
         IDCANCEL,
         true,
         {}},
    };
    for (const Case& c : cases) {
        // The cases share one registry value, so the 1 left by the first could pass for an answer
        // of the second.
        ForgetAnswer();
        fake::Adapter adapter;
        adapter.zero_config_result = c.switch_result;
        VnZeroConfigPromptDlg dialog(c.adapter ? &adapter : nullptr);
        Ui().AddIdleStep([&] {
            // The tick goes first, since the answer button ends the dialog.
            if (c.tick) {
                KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_ZERO_CONFIG_DONT_ASK));
            }
            KrlUserClicks(::GetDlgItem(dialog.m_hWnd, c.button));
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
        EXPECT_EQ(Remembered(), c.remembered) << c.what;
        EXPECT_EQ(adapter.zero_config_switches, c.switches) << c.what;
    }
}

}  // namespace
