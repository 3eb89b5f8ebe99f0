// The network-managed test on the headless back end over the simulated adapter: the events come
// from the client library's diagnostic channel (the radio's association, the network's requests
// delivered to the driver) through a relay that sends them as the main sheet does; the timers run on the driven clock.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "network_test_ids.h"
#include "simulated_adapter.h"
#include "status_relay.h"
#include "vn_network_test_dlg.h"
#include "window_testing/headless_fixture.h"

namespace {

const char* const kRadio =
    "access_point 02:00:00:00:07:07\n  ssid DiagNet\n  channel 1\n  rssi -55\n";
// A COLORREF holds blue in its high byte and red in its low one, so 0xFF0000 is blue, not red.
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x00FF00;

// Copies the SSID byte by byte into the request's data; without an SSID the data is empty.
driver::DiagnosticRequest Request(uint32_t request, uint32_t value, const std::string& ssid = "") {
    return {request, value, driver::Bytes(ssid.begin(), ssid.end())};
}

// Fixture that runs a modal dialog from a script. The test queues steps, Script arms them, and
// DoModal's loop works them off one idle step at a time, while the relay passes the adapter's
// events to the dialog. Step lambdas capture the test's locals by reference, which holds because
// DoModal returns before those locals go.
class NetworkTest : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        // The radio is started first, since the profile store and the relay built below both work
        // through its root and adapter.
        radio_.Start(kRadio);
        radio_.Adapter()->SetActiveSupplicant(0);
        Store(u"Diag profile", u"DiagNet");
        relay_ = std::make_unique<StatusRelay>(radio_.Adapter());
    }
    void TearDown() override {
        // Takes things down in the reverse order of use: the relay goes while its adapter still
        // exists, and the profiles are deleted through the manager before the radio, which owns
        // the way to it, is stopped.
        relay_.reset();
        WcProfileManager* profiles = radio_.Root()->GetProfileManager(0);
        for (WcProfile* profile : made_) {
            profiles->DeleteProfile(profile);
        }
        radio_.Stop();
        Headless::TearDown();
    }
    // Starts from the default profile data and replaces just the name and the first SSID. The
    // profile is noted in made_ for TearDown to delete. A failing ASSERT returns from this method
    // only, not from the test that called it.
    void Store(const std::u16string& name, const std::u16string& ssid) {
        WcProfileData data;
        WgHelper::GetProfileDefaults(&data);
        data.name = name;
        data.ssids[0] = ssid;
        WcProfile* profile = nullptr;
        ASSERT_EQ(radio_.Root()->GetProfileManager(0)->CreateProfile(&profile, 0),
                  WC_STATUS_SUCCESS);
        ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
        made_.push_back(profile);
    }
    // Gives the list's texts from index `from` on. A test notes the line count as a mark and later
    // passes it here to see only what was added; a mark at or past the end gives an empty result.
    static std::vector<std::u16string> Lines(HWND list, size_t from = 0) {
        std::vector<std::u16string> texts;
        const auto& lines = Record(list).lines;
        for (size_t i = from; i < lines.size(); ++i) {
            texts.push_back(lines[i].text);
        }
        return texts;
    }
    // The test's script, one idle step at a time: a step whose `ready` is set waits for it (events
    // sent from the library's thread are handled by the dialog's loop between the retries, at most
    // 30 s); then its action runs. When the event never comes the script ends there with the
    // dialog: the later steps would act on a dialog in another state (the waiting dialog up, the
    // scripted answers misplaced) and could keep its loop alive.
    static constexpr std::chrono::seconds kStepWait{30};
    struct Step {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    void Then(std::function<void()> action) { script_.push_back({nullptr, std::move(action)}); }
    void When(std::function<bool()> ready, std::function<void()> action) {
        script_.push_back({std::move(ready), std::move(action)});
    }
    // Starts the script; the dialog's loop runs it.
    void Script(CDialog& dialog) {
        // The dialog is kept so that a script that times out can end it. Script has to be called
        // before DoModal, which blocks until the dialog closes.
        dialog_ = &dialog;
        deadline_ = std::chrono::steady_clock::now() + kStepWait;
        Ui().AddIdleStep([this] { Next(); });
    }
    // Runs at most one step and queues itself again while there is more to do, so no more than one
    // call is waiting at a time and the dialog's loop can handle messages between steps.
    void Next() {
        if (script_.empty()) {
            return;
        }
        // The condition is tried before the deadline is looked at, so an event that has arrived
        // still counts even when the time is already up.
        if (script_.front().ready && !script_.front().ready()) {
            if (std::chrono::steady_clock::now() < deadline_) {
                // Gives the library's thread a chance to run and deliver the awaited event before
                // the next try.
                std::this_thread::yield();
                Ui().AddIdleStep([this] { Next(); });
                return;
            }
            ADD_FAILURE() << "the event never came";
            script_.clear();
            // IDABORT differs from the IDCANCEL the tests expect of DoModal, so a script cut short
            // also shows in the dialog's result.
            dialog_->EndDialog(IDABORT);
            return;
        }
        // The action is moved out because pop_front destroys the step. Popping before running also
        // means that a nested loop started by the action finds the following step at the front,
        // not this one again.
        const std::function<void()> action = std::move(script_.front().action);
        script_.pop_front();
        deadline_ = std::chrono::steady_clock::now() + kStepWait;
        // The next step is queued before the action runs. If the action starts a modal loop and
        // does not return until that ends, the script still goes on inside it and can close the
        // inner dialog.
        if (!script_.empty()) {
            Ui().AddIdleStep([this] { Next(); });
        }
        action();
    }
    // Asks the simulated radio itself, not the dialog, so it confirms what the dialog claims. An
    // empty value means no association. The result of GetRadioStatus is dereferenced unchecked, so
    // the adapter has to have a status.
    std::optional<driver::MacAddress> Associated() {
        return driver::test::GetRadioStatus(kTestAdapterName)->associatedBssid;
    }

    SimulatedAdapter radio_;
    std::unique_ptr<StatusRelay> relay_;
    std::vector<WcProfile*> made_;
    std::deque<Step> script_;
    CDialog* dialog_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
};

// Start, the association, "Connected.", the network's requests, the report file, and leaving.
TEST_F(NetworkTest, DiagnosticChannelRunFromStartToReport) {
    VnNetworkTestDlg dialog(radio_.Root(), radio_.Adapter());
    // Looks the control up at each call, because the dialog has no window until DoModal creates
    // it; the handles could not be fetched here.
    auto item = [&](int id) {
        return ::GetDlgItem(dialog.m_hWnd, id);
    };
    // The process id in the name keeps test processes running side by side from writing the same
    // report.
    const std::string report = std::filesystem::temp_directory_path() /
                               ("krl-diag-report-" + std::to_string(getpid()) + ".txt");
    size_t mark = 0;
    Then([&] {
        // The relay gets its target inside the first step, as the window exists only from then on.
        // After DoModal the target is cleared again, so no event is sent to a destroyed window.
        relay_->SetTarget(dialog.m_hWnd);
        const auto lines = Lines(item(IDC_TEST_RESULTS));
        ASSERT_EQ(lines.size(), 13u);
        EXPECT_EQ(lines[1], u"Client configuration details :");
        EXPECT_EQ(lines[2], std::u16string(118, u'-'));
        EXPECT_EQ(lines[3], u"Diagnostic channel mode supported by the client :   Yes");
        EXPECT_EQ(lines[4], u"Adapter available :  Yes");
        EXPECT_EQ(lines[5], u"Adapter status : Enabled");
        EXPECT_EQ(lines[6], u"Driver diagnostic capable:  Yes");
        EXPECT_EQ(lines[7], u"Diagnostic profile(s) available :  Yes");
        EXPECT_EQ(Record(item(IDC_TEST_RESULTS)).lines[3].data, kBlue);
        // The note of 128 characters is cut before the last blank of its first 80.
        EXPECT_EQ(lines[10],
                  u"Note: To start diagnostic channel mode, select the profile from the Select");
        // The first piece has 74 characters; with " Profile" it would reach 82, past the limit of
        // 80. The blank at the cut is not dropped but opens the second piece.
        EXPECT_EQ(lines[11], u" Profile drop-down list and click the Start Test button.");
        EXPECT_EQ(Lines(item(IDC_TEST_PROFILES)), std::vector<std::u16string>{u"Diag profile"});
        EXPECT_FALSE(Record(item(IDC_TEST_START_STOP)).enabled) << "no profile chosen";
        KrlUserSelects(item(IDC_TEST_PROFILES), 0);
        // The mark is 13, the number of lines the dialog starts with, so the later comparison
        // covers just the lines added by Start.
        mark = lines.size();
    });
    Then([&] {
        EXPECT_TRUE(Record(item(IDC_TEST_START_STOP)).enabled);
        // The answer is laid ready before the click, because the click itself raises the question
        // and the box has to find its answer then.
        Ui().AnswerMessageBox(IDYES);
        KrlUserClicks(item(IDC_TEST_START_STOP));
    });
    When(
        [&] {
            // The list is checked for lines first, since back() on an empty vector is undefined.
            return !Lines(item(IDC_TEST_RESULTS)).empty() &&
                   Lines(item(IDC_TEST_RESULTS)).back() == u"Connected.";
        },
        [&] {
            EXPECT_EQ(
                Lines(item(IDC_TEST_RESULTS), mark),
                (std::vector<std::u16string>{u"", u"Starting diagnostic channel mode ...",
                                             u"Connecting to AP : DiagNet ...",
                                             u"Request reason : User request", u"Connected."}));
            EXPECT_EQ(Record(item(IDC_TEST_RESULTS)).lines.back().data, kGreen);
            ASSERT_EQ(Ui().message_boxes.size(), 1u);
            EXPECT_EQ(Ui().message_boxes[0].caption, u"Network Managed Test");
            EXPECT_EQ(Record(item(IDC_TEST_START_STOP)).text, u"Stop &Test");
            EXPECT_FALSE(Record(item(IDC_TEST_PROFILES)).enabled);
            EXPECT_EQ(Associated(), (driver::MacAddress{2, 0, 0, 0, 7, 7}));
            // Lets the full waiting time pass while associated; the next step then checks that the
            // dialog is still the only top-level window.
            Ui().AdvanceClock(VnNetworkTestDlg::kWaitMs);  // connected: no waiting dialog
        });
    Then([&] {
        EXPECT_EQ(KrlTopLevelWindows().size(), 1u) << "no waiting dialog once connected";
        mark = Lines(item(IDC_TEST_RESULTS)).size();
        // One answer for four requests: only the message display may open a box. The box count
        // checked in the next step, 2 with the question at Start, would show a further one.
        Ui().AnswerMessageBox(IDOK);
        ASSERT_TRUE(driver::test::DeliverDiagnosticRequest(kTestAdapterName, Request(2049, 14)));
        ASSERT_TRUE(
            driver::test::DeliverDiagnosticRequest(kTestAdapterName, Request(2053, 0, "DiagNet")));
        // Delivered ahead of the last request, whose line the next step waits for, so that
        // anything it added would stand among the lines compared there.
        ASSERT_TRUE(driver::test::DeliverDiagnosticRequest(kTestAdapterName, Request(2058, 5)));
        ASSERT_TRUE(driver::test::DeliverDiagnosticRequest(kTestAdapterName, Request(2048, 2057)));
    });
    When([&] { return Lines(item(IDC_TEST_RESULTS)).back() == u"Test complete."; },
         [&] {
             const std::u16string separator(118, u'-');
             EXPECT_EQ(
                 Lines(item(IDC_TEST_RESULTS), mark),
                 (std::vector<std::u16string>{separator, u"Event: CCX Message Display",
                                              u"Message: Beginning association test.", separator,
                                              u"Event: CCX Association test Request",
                                              u"SSID: DiagNet", u"Test complete."}));
             ASSERT_EQ(Ui().message_boxes.size(), 2u) << "2058 with another value shows nothing";
             EXPECT_EQ(Ui().message_boxes[1].text, u"Message: Beginning association test.");
             EXPECT_EQ(Ui().message_boxes[1].caption, u"Event: CCX Message Display");
             // As with the message boxes, the file dialog's answer is set before the click that
             // opens it.
             Ui().AnswerFileDialog(std::u16string(report.begin(), report.end()));
             KrlUserClicks(item(IDC_TEST_SAVE_REPORT));
         });
    Then([&] {
        ASSERT_EQ(Ui().file_dialogs.size(), 1u);
        EXPECT_EQ(Ui().file_dialogs[0].title, u"Save Report ");
        EXPECT_EQ(Ui().file_dialogs[0].initial_name, VnNetworkTestDlg::DefaultReportPath().str());
        // The report is expected to be the whole list, each line followed by CR LF, the last one
        // included. The char by char narrowing is exact as long as the lines are plain ASCII.
        std::ostringstream expected;
        for (const std::u16string& line : Lines(item(IDC_TEST_RESULTS))) {
            expected << std::string(line.begin(), line.end()) << "\r\n";
        }
        std::ifstream file(report, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected.str());
        // Leaving asks first: No keeps the dialog and the mode.
        Ui().AnswerMessageBox(IDNO);
        KrlUserClicks(item(IDC_TEST_CLOSE));
    });
    Then([&] {
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
        EXPECT_TRUE(dialog.ModeActive());
        EXPECT_TRUE(Associated().has_value());
        EXPECT_EQ(Ui().message_boxes.back().text,
                  u"Running in diagnostic channel mode. Do you want to disconnect?");
        // This time the way out is the Escape key, which has to ask the same question as the Close
        // button; answering Yes ends the dialog with IDCANCEL.
        Ui().AnswerMessageBox(IDYES);
        KrlUserPressesKey(dialog.m_hWnd, VK_ESCAPE, 0);
    });
    Script(dialog);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    relay_->SetTarget(nullptr);
    EXPECT_FALSE(Associated().has_value()) << "leaving switched the channel off";
    std::filesystem::remove(report);
}

// Without an association the waiting dialog comes up 5 s after Start; its Cancel stops the mode.
// A profile entry without an SSID connects to "diagSSID".
TEST_F(NetworkTest, WaitingDialogComesUpAfterFiveSecondsAndCancelStopsTheMode) {
    // Stored after the profile from SetUp, so it is the second entry of the list and is selected
    // by index 1.
    Store(u"Nowhere", u"");
    VnNetworkTestDlg dialog(radio_.Root(), radio_.Adapter());
    auto item = [&](int id) {
        return ::GetDlgItem(dialog.m_hWnd, id);
    };
    // The handle outlives the step that finds it, so that later steps can click in the window and
    // then check that it is gone.
    HWND waiting = nullptr;
    Then([&] {
        relay_->SetTarget(dialog.m_hWnd);
        ASSERT_EQ(Lines(item(IDC_TEST_PROFILES)),
                  (std::vector<std::u16string>{u"Diag profile", u"Nowhere"}));
        KrlUserSelects(item(IDC_TEST_PROFILES), 1);
    });
    Then([&] {
        Ui().AnswerMessageBox(IDYES);
        KrlUserClicks(item(IDC_TEST_START_STOP));
    });
    Then([&] {
        // The second line from the end is read because the request reason follows the connecting
        // line. The vector is a temporary, but it lives to the end of the expression.
        EXPECT_EQ(Lines(item(IDC_TEST_RESULTS)).end()[-2], u"Connecting to AP : diagSSID ...");
        // Stops one millisecond short of the limit; the next step checks that nothing came up and
        // adds the last one, which pins the waiting dialog to exactly kWaitMs.
        Ui().AdvanceClock(VnNetworkTestDlg::kWaitMs - 1);
    });
    Then([&] {
        EXPECT_EQ(KrlTopLevelWindows().size(), 1u) << "not before 5 s";
        Ui().AdvanceClock(1);
    });
    Then([&] {
        ASSERT_EQ(KrlTopLevelWindows().size(), 2u);
        // The test's own dialog is the first top-level window, so the new one is at index 1.
        waiting = KrlTopLevelWindows()[1];
        EXPECT_EQ(Record(waiting).text, u"Network Managed Test");
        EXPECT_EQ(Record(::GetDlgItem(waiting, IDC_TEST_WAIT_TEXT)).text.substr(0, 41),
                  u"The client is waiting for tests to begin.");
        Ui().AdvanceClock(VnNetworkTestDlg::kWaitingMs);  // ticks while it is up change nothing
    });
    Then([&] {
        EXPECT_TRUE(::IsWindow(waiting));
        KrlUserClicks(::GetDlgItem(waiting, IDCANCEL));
    });
    Then([&] {
        EXPECT_FALSE(::IsWindow(waiting));
        EXPECT_FALSE(dialog.ModeActive());
        EXPECT_EQ(Lines(item(IDC_TEST_RESULTS)).end()[-2], u"Stopping diagnostic channel mode ...");
        EXPECT_EQ(Record(item(IDC_TEST_START_STOP)).text, u"Start &Test");
        // No answer is laid ready for a question, since with the mode off closing must not raise
        // one.
        KrlUserClicks(item(IDC_TEST_CLOSE));  // the mode is off: no question
    });
    Script(dialog);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    relay_->SetTarget(nullptr);
}

// The adapter's removal, reported while the mode is on, stops the mode at once and reloads the
// details 2 s later, when the adapter is no longer available.
TEST_F(NetworkTest, RemovedAdapterStopsTheModeAndReloadsTwoSecondsLater) {
    VnNetworkTestDlg dialog(radio_.Root(), radio_.Adapter());
    auto item = [&](int id) {
        return ::GetDlgItem(dialog.m_hWnd, id);
    };
    size_t count = 0;
    Then([&] {
        relay_->SetTarget(dialog.m_hWnd);
        KrlUserSelects(item(IDC_TEST_PROFILES), 0);
    });
    Then([&] {
        Ui().AnswerMessageBox(IDYES);
        KrlUserClicks(item(IDC_TEST_START_STOP));
    });
    // The adapter is removed only after "Connected." has appeared, so that the removal reaches a
    // dialog whose mode is on.
    When([&] { return Lines(item(IDC_TEST_RESULTS)).back() == u"Connected."; },
         [&] { ASSERT_TRUE(driver::test::RemoveAdapter(kTestAdapterName)); });
    // The removal is reported from the library's thread, so the step waits for the mode to go off
    // instead of expecting it at once.
    When([&] { return !dialog.ModeActive(); },
         [&] {
             EXPECT_EQ(Lines(item(IDC_TEST_RESULTS)).end()[-2],
                       u"Stopping diagnostic channel mode ...");
             count = Lines(item(IDC_TEST_RESULTS)).size();
             // The line count is taken after the stop messages, then the clock goes to one
             // millisecond before the reload. An unchanged count in the next step shows that the
             // reload has not happened early.
             Ui().AdvanceClock(VnNetworkTestDlg::kReloadPauseMs - 1);
         });
    Then([&] {
        EXPECT_EQ(Lines(item(IDC_TEST_RESULTS)).size(), count) << "no reload before 2 s";
        Ui().AdvanceClock(1);
    });
    Then([&] {
        // The details are read from the top of the list again, at the same indices as on a first
        // start, so the reload has to replace the old lines and not add to them. The size check
        // protects the indexing.
        const auto lines = Lines(item(IDC_TEST_RESULTS));
        ASSERT_GT(lines.size(), 6u);
        EXPECT_EQ(lines[4], u"Adapter available :  No");
        EXPECT_EQ(lines[5], u"Adapter status : <N/A>");
        // Start is disabled although a profile had been chosen before, because there is no adapter
        // to run the test on.
        EXPECT_FALSE(Record(item(IDC_TEST_START_STOP)).enabled);
        KrlUserClicks(item(IDC_TEST_CLOSE));
    });
    Script(dialog);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    relay_->SetTarget(nullptr);
}

}  // namespace
