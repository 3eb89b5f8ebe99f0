// The main sheet's core on the headless back end: hiding and closing, the exit through owned
// dialogs, the radio switch, help contexts, the session's end and the history's append.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "driver/test_hooks.h"
#include "vn_app_fixture.h"
#include "vn_app_prop_sheet.h"
#include "vn_app_runner.h"
#include "win32/text.h"
#include "window/help_log.h"
#include "window_testing/headless_fixture.h"

namespace {

using vn_testing::ReadTrace;

// Sends the main sheet the messages that the system, the tray and the menus would send, and checks
// what it does with its window, its dialogs, the radio and other programs. Most tests build a
// VnApp, let RunApp run steps inside the sheet's modal loop and call ExitInstance afterwards.
// Registry values that steer start-up are written before InitInstance runs. Main() is valid just
// while the sheet exists, so it is used from within steps. Two plain tests check the radio rule
// and the history text without starting the utility.
class Sheet : public vn_testing::AppFixture {
protected:
    static VnAppPropSheet& Main() { return *static_cast<VnAppPropSheet*>(AfxGetMainWnd()); }
    // Writes the machine-wide setting; the test below sets it before it builds the VnApp that is
    // to obey it.
    static void SetShowTray(DWORD value) {
        vn_testing::SetDword(HKEY_LOCAL_MACHINE, kVnSettingsKey, u"ShowTray", value);
    }
};

// The target depends on the state read: on leads to disabled by software, and any of the three off
// states leads to on, even one that includes the hardware switch. When the read failed, the state
// passed along is ignored, so on with false gives no target.
TEST(RadioRule, AnyOffStateIsSwitchedOnAndAFailedReadSwitchesNothing) {
    EXPECT_EQ(VnRadioSwitchTarget(false, WC_RADIO_ON), std::nullopt);
    EXPECT_EQ(VnRadioSwitchTarget(true, WC_RADIO_ON), WC_RADIO_SW_DISABLED);
    for (int32_t off : {WC_RADIO_SW_DISABLED, WC_RADIO_HW_DISABLED, WC_RADIO_SW_HW_DISABLED}) {
        EXPECT_EQ(VnRadioSwitchTarget(true, off), WC_RADIO_ON) << off;
        EXPECT_TRUE(VnRadioIsOff(off));
    }
    EXPECT_FALSE(VnRadioIsOff(WC_RADIO_ON));
}

// The same close box is tried with both values of ShowTray: with 1 the sheet hides and lives on,
// with 0 InitInstance returns because the sheet has ended.
TEST_F(Sheet, TheCloseBoxHidesWhileTheTrayIconIsEnabledElseEnds) {
    SetShowTray(1);
    VnApp app(vn_testing::TestLibraries());
    // Cleared by the last line of the first step, so it also shows that the step ran to its end.
    bool ended = true;
    ASSERT_TRUE(vn_testing::RunApp(app, {[&] {
                                             // The system uses the low four bits of a
                                             // WM_SYSCOMMAND parameter for itself, so the handler
                                             // has to mask them: 0xF063 must still count as
                                             // SC_CLOSE, 0xF060.
                                             Main().SendMessage(WM_SYSCOMMAND, SC_CLOSE | 0x3, 0);
                                             EXPECT_FALSE(Main().IsWindowVisible());
                                             EXPECT_EQ(Main().GetWindowShowState(), 0);
                                             // Shown again it may not be, while the flag is 0.
                                             Main().ShowWindow(SW_SHOW);
                                             EXPECT_FALSE(Main().IsWindowVisible());
                                             Main().SendMessage(WM_COMMAND, 32779, 0);  // E&xit
                                             ended = false;
                                         },
                                         [&] {
                                             // This step runs once the loop is idle again, after
                                             // whatever the exit command posted; the window is
                                             // expected to be there still.
                                             EXPECT_TRUE(IsWindow(Main().m_hWnd));
                                         }}));
    EXPECT_FALSE(ended);
    app.ExitInstance();

    SetShowTray(0);
    VnApp second(vn_testing::TestLibraries());
    // Queued directly instead of through RunApp, which would post a WM_CLOSE of its own after the
    // steps and so end the sheet whatever the close box did.
    Ui().AddIdleStep([&] { Main().SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_TRUE(second.InitInstance()) << "the posted WM_CLOSE ended the modal sheet";
    second.ExitInstance();
}

// Builds a chain of owners, sheet to outer to inner, and sends the tray's exit command. The log
// shows the order of the cancels: an owner may not go before the dialog it owns.
TEST_F(Sheet, ExitCancelsOwnedDialogsInnermostFirstThenCloses) {
    VnApp app(vn_testing::TestLibraries());
    std::vector<std::u16string> cancelled;
    // A dialog that notes its cancel.
    class Noting : public CDialog {
    public:
        // Keeps a reference to the test's vector, which therefore has to outlive the dialog.
        Noting(std::vector<std::u16string>& log, CWnd* parent) : CDialog(100, parent), log_(log) {}
        // Reads the caption before handing over to the base class, while the window is sure to be
        // there.
        void OnCancel() override {
            CString caption;
            GetWindowText(caption);
            log_.push_back(caption.str());
            CDialog::OnCancel();
        }

    private:
        std::vector<std::u16string>& log_;
    };
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            Noting* outer_dialog = new Noting(cancelled, &Main());
            ASSERT_TRUE(outer_dialog->Create(100, &Main()));
            outer_dialog->SetWindowText(u"outer");
            Noting* inner_dialog = new Noting(cancelled, outer_dialog);
            // Owned by the outer dialog, not by the sheet; this is what makes it the innermost.
            ASSERT_TRUE(inner_dialog->Create(100, outer_dialog));
            inner_dialog->SetWindowText(u"inner");
            Main().SendMessage(WM_COMMAND, 32776, 0);  // tray E&xit
            // The command was sent, not posted, so both cancels must have happened by the time it
            // returned.
            EXPECT_EQ(cancelled, (std::vector<std::u16string>{u"inner", u"outer"}));
            // Cancelling leaves the objects to the test. The inner one goes first because it was
            // built with the outer one as its parent.
            delete inner_dialog;
            delete outer_dialog;
        }}));
    app.ExitInstance();
}

// Sends the same command three times. The first two switch the radio off and on again, with the
// state read back through the configuration and a message naming the adapter after each; the third
// runs under the wired-LAN rule and stays silent.
TEST_F(Sheet, TheRadioSwitchGoesBothWaysAndTellsTheUser) {
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            VnAppConfig& config = *app.GetConfig();
            // Answers are queued ahead because the message box opens inside SendMessage, where the
            // test has no chance to reply. Two switches need two answers.
            Ui().AnswerMessageBox(IDOK);
            Ui().AnswerMessageBox(IDOK);
            Main().SendMessage(WM_COMMAND, 32771, 0);
            int32_t state = -1;
            ASSERT_TRUE(config.GetRadioState(config.GetAdapter(), state));
            EXPECT_EQ(state, WC_RADIO_SW_DISABLED);
            Main().SendMessage(WM_COMMAND, 32771, 0);
            ASSERT_TRUE(config.GetRadioState(config.GetAdapter(), state));
            EXPECT_EQ(state, WC_RADIO_ON);
            ASSERT_EQ(Ui().message_boxes.size(), 2u);
            const std::u16string adapter = vn_testing::kFirstAdapter;
            EXPECT_EQ(Ui().message_boxes[0].text,
                      u"The RF signals for the following network card(s) have been successfully "
                      u"disabled: \n" +
                          adapter);
            EXPECT_EQ(Ui().message_boxes[1].text,
                      u"The RF signals for the following network card(s) have been successfully "
                      u"enabled: \n" +
                          adapter);
            EXPECT_EQ(Ui().message_boxes[0].caption, u"Wireless LAN Utility");

            // With the wired-LAN rule on, no message.
            config.SetDisableOnLAN(1);
            Main().SendMessage(WM_COMMAND, 32771, 0);
            // The count stays at the two messages from before; no answer was queued for a third.
            EXPECT_EQ(Ui().message_boxes.size(), 2u);
            config.SetDisableOnLAN(0);
        }}));
    app.ExitInstance();
}

// Three steps share one run. The first sends help, update and a cancelled session end, the second
// finds the sheet alive and asks to end the session, and the third must never be reached.
TEST_F(Sheet, HelpSessionEndAndUpdateRequests) {
    VnApp app(vn_testing::TestLibraries());
    bool still_running = false;
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
                  // Empties the log first, so that the count below covers just the two requests
                  // sent here.
                  KrlClearHelpRequests();
                  HELPINFO help{};
                  help.cbSize = sizeof help;
                  help.iContextType = HELPINFO_WINDOW;
                  help.hItemHandle = Main().m_hWnd;
                  Main().SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                  help.iContextType = 2;  // a menu
                  Main().SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                  ASSERT_EQ(KrlHelpRequests().size(), 1u) << "only a window's request";
                  EXPECT_EQ(KrlHelpRequests()[0].command, HELP_CONTEXTPOPUP);
                  EXPECT_EQ(KrlHelpRequests()[0].data, 0x20090u) << "no pages: index -1";

                  Main().SendMessage(VN_WM_UPDATE_PAGE, 1, 0);
                  EXPECT_NE(ReadTrace().find("Zero Config will be checked again"),
                            std::string::npos);
                  // A session that does not end leaves the program running.
                  Main().SendMessage(WM_ENDSESSION, FALSE, 0);
              },
              [&] {
                  still_running = IsWindow(Main().m_hWnd) != FALSE;
                  // The query has to agree and also post WM_CLOSE. The loop handles that message
                  // before it is idle again, so the sheet is gone before the next step could run.
                  EXPECT_TRUE(Main().SendMessage(WM_QUERYENDSESSION, 0, 0));
              },
              [&] {
                  ADD_FAILURE() << "the query posted WM_CLOSE, which ends the sheet";
              }}));
    // True only if the second step ran, which shows that WM_ENDSESSION with FALSE did not close
    // the sheet.
    EXPECT_TRUE(still_running);
    app.ExitInstance();
}

// Puts two scripts of the same name in place, one in the program folder and one on the search
// path, and sends the command. Each script leaves its own marker file, so the markers tell which
// one ran.
TEST_F(Sheet, TheDiagnosticsProgramIsStartedFromTheProgramsFolder) {
    // A program folder of the test's own, with the language library linked into it, the
    // diagnostics program there and a decoy of that name on the search path.
    const std::string folder = vn_testing::Environment::Folder() + "/program";
    const std::string decoys = vn_testing::Environment::Folder() + "/decoys";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(decoys);
    // The program folder is also where start-up looks for the language library; without the link
    // InitInstance would fail before the sheet opens.
    std::filesystem::create_symlink(std::string(VN_LANGPACK_FOLDER) + "/liblangpack.so",
                                    folder + "/liblangpack.so");
    const auto write_program = [](const std::string& path, const std::string& marker) {
        std::ofstream(path) << "#!/bin/sh\ntouch '" << marker << "'\n";
        // The owner's execute permission is needed for the script to be started as a program.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    const std::string ran = vn_testing::Environment::Folder() + "/diagnostics-ran";
    const std::string decoy_ran = vn_testing::Environment::Folder() + "/decoy-ran";
    write_program(folder + "/ruvuvoz.exe", ran);
    write_program(decoys + "/ruvuvoz.exe", decoy_ran);
    // The decoy folder comes first, so a lookup through PATH would find the decoy before anything
    // else. The change lasts for the rest of this process.
    setenv("PATH", (decoys + ":" + getenv("PATH")).c_str(), 1);

    VnAppLibraries libraries = vn_testing::TestLibraries();
    libraries.program_folder = Utf8ToUtf16(folder);
    VnApp app(libraries);
    ASSERT_TRUE(
        vn_testing::RunApp(app, {[&] {
                               Main().SendMessage(WM_COMMAND, 32773, 0);
                               // The script runs in a process of its own, so its marker may appear
                               // late: up to 200 waits of 25 ms, about 5 s, before the check below
                               // fails.
                               for (int i = 0; i < 200 && !std::filesystem::exists(ran); ++i) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(25));
                               }
                           }}));
    app.ExitInstance();
    EXPECT_TRUE(std::filesystem::exists(ran));
    EXPECT_FALSE(std::filesystem::exists(decoy_ran));
}

TEST_F(Sheet, TheClientChoiceIsOfferedByTheVendorAndOneAtATime) {
    // Vendor 2 offers the choice at the launch, as long as "ShowFastSwitchDialog" is not 0.
    vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"Vendor", 2);
    int offered = 0;
    int nested = 0;
    // Queued before RunApp adds its steps, so it runs first, while the dialog offered at launch is
    // open.
    Ui().AddIdleStep([&] {
        HWND choice = vn_testing::FindTopLevel(u"Select Client Software");
        offered += choice != nullptr ? 1 : 0;
        // The menu's command while the dialog is open opens no second one.
        Main().SendMessage(WM_COMMAND, 33304, 0);
        for (HWND window : KrlTopLevelWindows()) {
            WCHAR title[64] = {};
            GetWindowTextW(window, title, 64);
            // Counts windows by title after the menu's command: 1 means the first dialog alone, 2
            // would mean a nested one.
            nested += std::u16string(title) == u"Select Client Software" ? 1 : 0;
        }
        // Posted so that this step can return before the dialog closes; start-up then goes on to
        // the steps of RunApp.
        PostMessageW(choice, WM_COMMAND, IDCANCEL, 0);
    });
    VnApp app(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(app, {[&] {
                                       // The current client from the menu switches nothing
                                       // (a switch would wait in its progress dialog).
                                       Main().SendMessage(WM_COMMAND, 33306, 0);
                                       EXPECT_EQ(app.GetConfig()->GetActiveSuppType(), 0u);
                                   }}));
    app.ExitInstance();
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(nested, 1);

    // Vendor is still 2 from above, so the missing dialog in the second run is due to this value
    // alone.
    vn_testing::SetDword(HKEY_LOCAL_MACHINE, g_szSWRegPath, u"ShowFastSwitchDialog", 0);
    VnApp again(vn_testing::TestLibraries());
    ASSERT_TRUE(vn_testing::RunApp(
        again, {[&] {
            EXPECT_EQ(vn_testing::FindTopLevel(u"Select Client Software"), nullptr);
        }}));
    again.ExitInstance();
}

// Has no fixture, so it resets the headless back end itself and uses a dialog merely to get a real
// edit control.
TEST(History, LinesAreAppendedWithABreakBetweenThem) {
    KrlHeadless().Reset();
    CDialog dialog(900);
    ASSERT_TRUE(dialog.Create(900));
    CEdit edit;
    edit.Attach(GetDlgItem(dialog.m_hWnd, 901));
    VnAppendEditLine(edit, u"first");
    VnAppendEditLine(edit, u"second");
    CString text;
    edit.GetWindowText(text);
    // The break goes before a new line when there is text already, so the first line has none
    // ahead of it and the last none after it.
    EXPECT_EQ(text, u"first\r\nsecond");
    // The control belongs to the dialog; the wrapper gives the handle back before the dialog
    // destroys it.
    edit.Detach();
    dialog.DestroyWindow();

    EXPECT_EQ(VnHistoryText(64, reinterpret_cast<LPARAM>(u"Connected")), u"Connected");
    // How the second argument is read depends on the code: a text pointer for 64 and 2053, a
    // number for 2050. Here 2050 prints as 0x802 and 0x2A as 0x2a, both in lower-case hexadecimal.
    EXPECT_EQ(VnHistoryText(2050, 0x2A), u" CCX_EVENT: TYPE = 0x802, DATA = 0x2a");
    EXPECT_EQ(VnHistoryText(2053, reinterpret_cast<LPARAM>(u"SSID")), u"SSID");
    EXPECT_EQ(VnHistoryText(2057, 1), u"");
    // A code without a text of its own gives an empty string, even when the argument points to
    // valid text.
    EXPECT_EQ(VnHistoryText(128, reinterpret_cast<LPARAM>(u"x")), u"");
}

}  // namespace
