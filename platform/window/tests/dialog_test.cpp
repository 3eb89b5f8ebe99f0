// Dialogs, message maps and the modal loop on the headless back end.
#include <thread>
#include <vector>

#include "headless_fixture.h"
#include "window/help_log.h"

namespace {

// Checks dialogs, message maps, timers, cross-thread sends and session events without a real
// screen. The test windows write each handled message to a list, and the tests compare that list
// in order, so a missing, extra or misplaced call fails. Modal tests queue their user actions as
// idle steps before DoModal, because DoModal blocks until the dialog ends. Modeless tests call
// Create and pump messages themselves.
constexpr UINT kPing = WM_APP + 0x3C;
// The number is handed out at run time, so this cannot be a constant like kPing.
UINT registered_ping = RegisterWindowMessageW(u"TestPing");

// A dialog with handlers of every kind the message map knows.
class TestDialog : public CDialog {
public:
    TestDialog(CWnd* parent = nullptr) : CDialog(130, parent) {}

    // Handled messages in order of arrival; the tests compare it as a whole or look at its last
    // entry.
    std::vector<std::u16string> calls;
    CString text = u"typed";
    int checked = 1;
    // -1 is the combo box index for no selection.
    int combo = -1;
    BOOL help_answer = TRUE;

    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Text(exchange, 1001, text);
        // Has to follow the DDX_Text of the same control: a failed check puts the focus on the
        // control exchanged last, which DataExchangeFillsReadsAndValidates relies on.
        DDV_MaxChars(exchange, text, 8);
        DDX_Check(exchange, 1002, checked);
        DDX_CBIndex(exchange, 1004, combo);
    }
    BOOL OnInitDialog() override {
        calls.push_back(u"init");
        // The base class fills the controls from the members through DoDataExchange, so "typed" is
        // in the edit when the first idle step runs.
        return CDialog::OnInitDialog();
    }

private:
    void OnCheck() { calls.push_back(u"check"); }
    void OnRange(UINT id) {
        // Turns the id into one digit, 40003 into "range 3"; this works because the mapped range
        // ends at 40005.
        calls.push_back(u"range " + std::u16string(1, static_cast<char16_t>(u'0' + id - 40000)));
    }
    LRESULT OnPing(WPARAM w, LPARAM l) {
        calls.push_back(u"ping");
        return static_cast<LRESULT>(w + l);
    }
    LRESULT OnRegistered(WPARAM, LPARAM) {
        calls.push_back(u"registered");
        return 7;
    }
    BOOL OnHelpInfo(HELPINFO* info) {
        // Keeps the last digit of the control id, so 1002 is logged as "help 2".
        calls.push_back(u"help " +
                        std::u16string(1, static_cast<char16_t>(u'0' + info->iCtrlId % 10)));
        // Pairs of control id and help topic, closed by a zero pair that marks the end of the
        // list.
        static const DWORD pairs[] = {1001, 0x20001, 1002, 0x20002, 0, 0};
        ::WinHelpW(static_cast<HWND>(info->hItemHandle), u"help.hlp", HELP_WM_HELP,
                   reinterpret_cast<ULONG_PTR>(pairs));
        return help_answer;
    }
    void OnTimer(UINT_PTR id) {
        calls.push_back(u"timer " + std::u16string(1, static_cast<char16_t>(u'0' + id)));
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_BN_CLICKED(1002, &TestDialog::OnCheck)
ON_COMMAND_RANGE(40001, 40005, &TestDialog::OnRange)
ON_MESSAGE(kPing, &TestDialog::OnPing)
ON_REGISTERED_MESSAGE(registered_ping, &TestDialog::OnRegistered)
ON_WM_HELPINFO()
ON_WM_TIMER()
END_MESSAGE_MAP()

using DialogRules = Headless;

TEST_F(DialogRules, MessageMapRoutesEachKindOfEntry) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(130));
    // The answer 7 is 3 + 4 from OnPing, which shows that both parameters and the result pass
    // through the map.
    EXPECT_EQ(7, dialog.SendMessage(kPing, 3, 4));
    EXPECT_EQ(7, dialog.SendMessage(registered_ping));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(40003, 0), 0);  // menu command in the range
    // This message and the next must leave no entry in calls; the list compared at the end would
    // show one.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(40006, 0), 0);  // outside the range
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1002, 5), 0);   // another notification code
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), 0);
    EXPECT_EQ((std::vector<std::u16string>{u"init", u"ping", u"registered", u"range 3", u"check"}),
              dialog.calls);
}

// The three idle steps run one after another inside DoModal. The first sees a visible dialog and a
// disabled owner, then hides the dialog. The second finds the loop still running and shows it
// again. The third sees it visible and clicks Cancel, giving true, false, true, true.
TEST_F(DialogRules, ModalLoopEndsOnlyThroughEndDialogWhileHiddenAndShownAgain) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50},
                               nullptr, 0));
    TestDialog dialog(&owner);
    std::vector<bool> seen;
    Ui().AddIdleStep([&] {
        seen.push_back(dialog.IsWindowVisible() != FALSE);
        seen.push_back(owner.IsWindowEnabled() != FALSE);
        dialog.ShowWindow(SW_HIDE);
    });
    Ui().AddIdleStep([&] {
        seen.push_back(dialog.InModalLoop());
        dialog.ShowWindow(SW_SHOW);
    });
    Ui().AddIdleStep([&] {
        seen.push_back(dialog.IsWindowVisible() != FALSE);
        KrlUserClicks(::GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ((std::vector<bool>{true, false, true, true}), seen);
    EXPECT_EQ(nullptr, dialog.m_hWnd) << "DoModal destroys the dialog";
    EXPECT_TRUE(owner.IsWindowEnabled()) << "the owner is enabled again";
}

TEST_F(DialogRules, KeysAndCloseBoxAnswerAsTheDialogManagerDoes) {
    struct Case {
        WPARAM key;  // 0: the close box
        int result;
    } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}, {0, IDCANCEL}};
    // Each case needs a fresh dialog, since DoModal destroys the window when it returns.
    for (const Case& c : cases) {
        TestDialog dialog;
        Ui().AddIdleStep([&] {
            if (c.key != 0) {
                KrlUserPressesKey(dialog, c.key, 0);
            } else {
                KrlUserCloses(dialog);
            }
        });
        EXPECT_EQ(c.result, dialog.DoModal()) << c.key;
    }
}

TEST_F(DialogRules, DataExchangeFillsReadsAndValidates) {
    TestDialog dialog;
    Ui().AddIdleStep([&] {
        EXPECT_EQ(u"typed", Record(::GetDlgItem(dialog, 1001)).text);
        EXPECT_EQ(BST_CHECKED, Record(::GetDlgItem(dialog, 1002)).check);
        // Typing obeys the limit of 8 set through DDV_MaxChars: "far too long" is cut to "far too
        // ", the trailing space being the eighth character.
        KrlUserTypes(::GetDlgItem(dialog, 1001), u"far too long");
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(u"far too ", Record(::GetDlgItem(dialog, 1001)).text)
            << "the limit is the edit's";
        ::SetWindowTextW(::GetDlgItem(dialog, 1001), u"much too long");  // code is not limited
        // The box starts checked, so this click clears it and also logs "check".
        KrlUserClicks(::GetDlgItem(dialog, 1002));
        // The answer is queued before the key press, because the message box opens while that key
        // is being handled.
        Ui().AnswerMessageBox(IDOK);
        KrlUserPressesKey(dialog, VK_RETURN, 0);  // refused: DDV_MaxChars
    });
    // This step runs only because the refused Return left the modal loop going; a dialog that had
    // closed would never reach it.
    Ui().AddIdleStep([&] {
        EXPECT_EQ(::GetDlgItem(dialog, 1001), GetFocus()) << "the failing control gets the focus";
        KrlUserTypes(::GetDlgItem(dialog, 1001), u"short");
        KrlUserPressesKey(dialog, VK_RETURN, 0);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    // Exactly one box: the first Return is refused and the second, with "short", passes without a
    // message.
    ASSERT_EQ(1u, Ui().message_boxes.size());
    EXPECT_EQ(u"Enter no more than 8 characters.", Ui().message_boxes[0].text);
    EXPECT_EQ(u"short", dialog.text);
    EXPECT_EQ(BST_UNCHECKED, dialog.checked);
    EXPECT_EQ((std::vector<std::u16string>{u"init", u"check"}), dialog.calls);
}

// F1 on a control: WM_HELP about that control reaches the dialog; WinHelp is recorded.
TEST_F(DialogRules, F1SendsHelpAboutTheFocusedControlAndWinHelpIsRecorded) {
    // The recorded requests live outside the dialog, so entries from earlier tests have to go
    // before counting.
    KrlClearHelpRequests();
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(130));
    ::SetFocus(::GetDlgItem(dialog, 1002));
    KrlUserPressesKey(dialog, VK_F1, 0);
    MSG message;
    // No modal loop runs after Create, so the test empties the queue itself to have pending
    // messages delivered.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
    EXPECT_EQ(u"help 2", dialog.calls.back());
    ASSERT_EQ(1u, KrlHelpRequests().size());
    const KrlHelpRequest& request = KrlHelpRequests()[0];
    EXPECT_EQ(u"help.hlp", request.help_file);
    EXPECT_EQ(HELP_WM_HELP, request.command);
    // The recorded pairs end before the zero pair that OnHelpInfo passes.
    EXPECT_EQ((std::vector<DWORD>{1001, 0x20001, 1002, 0x20002}), request.context_pairs);
}

// Time moves only through AdvanceClock, so the 2000 ms period can be tested to the millisecond:
// nothing at 1999, one message at 2000. The later jump of 10000 ms spans five periods yet gives
// one message, and none comes after KillTimer.
TEST_F(DialogRules, TimersFireOnTheSteppedClockUntilKilled) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(130));
    ASSERT_NE(0u, dialog.SetTimer(5, 2000, nullptr));
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "not due yet";
    Ui().AdvanceClock(1999);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    Ui().AdvanceClock(1);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&message);
    Ui().AdvanceClock(10000);  // late: fires once, not five times
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&message);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(dialog.KillTimer(5));
    Ui().AdvanceClock(5000);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ((std::vector<std::u16string>{u"init", u"timer 5", u"timer 5"}), dialog.calls);
}

// A window that clears SWP_SHOWWINDOW stays hidden; placement reads back what was set.
class StaysHidden : public CDialog {
public:
    StaysHidden() : CDialog(130) {}
    bool allow_show = false;
    int ncpaints = 0;

private:
    void OnWindowPosChanging(WINDOWPOS* position) {
        // The base handler runs first, so the flag cleared afterwards is what the caller of this
        // message gets back.
        CWnd::OnWindowPosChanging(position);
        if (!allow_show) {
            position->flags &= ~SWP_SHOWWINDOW;
        }
    }
    // Only counts; the count shows whether the frame was painted, which must not happen while the
    // window stays hidden.
    void OnNcPaint() { ++ncpaints; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(StaysHidden, CDialog)
ON_WM_WINDOWPOSCHANGING()
ON_WM_NCPAINT()
END_MESSAGE_MAP()

TEST_F(DialogRules, WindowPosChangingKeepsAWindowHiddenAndPlacementRoundTrips) {
    StaysHidden dialog;
    ASSERT_TRUE(dialog.Create(130));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_FALSE(dialog.IsWindowVisible());
    // The refused show must not paint the frame either; the permitted one below paints it exactly
    // once.
    EXPECT_EQ(0, dialog.ncpaints);
    dialog.allow_show = true;
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(1, dialog.ncpaints);

    WINDOWPLACEMENT placement{};
    // The structure's length has to be set before the call, as the Windows API requires.
    placement.length = sizeof placement;
    ASSERT_TRUE(dialog.GetWindowPlacement(&placement));
    EXPECT_EQ(static_cast<UINT>(SW_SHOWNORMAL), placement.showCmd);
    placement.showCmd = SW_HIDE;
    // Makes the window 10 units shorter in the same call that hides it, to show that the new
    // rectangle is applied to a hidden window too.
    placement.rcNormalPosition.bottom -= 10;
    LONG bottom = placement.rcNormalPosition.bottom;
    ASSERT_TRUE(dialog.SetWindowPlacement(&placement));
    EXPECT_FALSE(dialog.IsWindowVisible());
    RECT rect;
    dialog.GetWindowRect(&rect);
    EXPECT_EQ(bottom, rect.bottom);
}

TEST_F(DialogRules, SendFromAnotherThreadWaitsForTheUserInterfaceThread) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(130));
    LRESULT answer = 0;
    // The handle is read here and captured by value, so the sender thread never touches the dialog
    // object.
    HWND window = dialog.m_hWnd;
    std::thread sender([&answer, window] {
        // Blocks the sender until the user-interface thread has run OnPing, giving 20 + 22 = 42.
        // The WM_NULL is posted only after that, so when it ends the loop the ping has been
        // handled.
        answer = ::SendMessageW(window, kPing, 20, 22);
        ::PostMessageW(window, WM_NULL, 0, 0);
    });
    MSG message;
    // The sent message is handled inside the wait for the next posted one.
    while (GetMessageW(&message, nullptr, 0, 0) && message.message != WM_NULL) {
    }
    // Joining before answer is read makes the write from the other thread complete and visible.
    sender.join();
    EXPECT_EQ(42, answer);
    EXPECT_EQ(u"ping", dialog.calls.back());
}

}  // namespace

namespace {

// The main sheet's handling of power events and the end of the session.
class SessionWindow : public CWnd {
public:
    std::vector<std::u16string> log;
    BOOL allow_end = TRUE;

private:
    UINT OnPowerBroadcast(UINT event, LPARAM) {
        // Every event other than PBT_APMSUSPEND is logged as "resume".
        log.push_back(event == PBT_APMSUSPEND ? u"suspend" : u"resume");
        return TRUE;
    }
    BOOL OnQueryEndSession() {
        log.push_back(u"query");
        // The query is logged before the decision, and a refusal skips the base class.
        // KrlSessionEnds returns the outcome to the test.
        return allow_end && CWnd::OnQueryEndSession();
    }
    void OnEndSession(BOOL ending) { log.push_back(ending ? u"end" : u"continue"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SessionWindow, CWnd)
ON_WM_POWERBROADCAST()
ON_WM_QUERYENDSESSION()
ON_WM_ENDSESSION()
END_MESSAGE_MAP()

TEST_F(DialogRules, PowerEventsAndTheEndOfTheSessionReachTopLevelWindows) {
    SessionWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"session", WS_POPUP, RECT{}, nullptr, 0));
    KrlSystemPowerEvent(PBT_APMSUSPEND);
    KrlSystemPowerEvent(PBT_APMRESUMESUSPEND);
    EXPECT_TRUE(KrlSessionEnds());
    // After a refusal the window is still told the outcome, with ending false: the log gains
    // "query" and "continue", where the accepted round gave "query" and "end".
    window.allow_end = FALSE;
    EXPECT_FALSE(KrlSessionEnds());
    EXPECT_EQ((std::vector<std::u16string>{u"suspend", u"resume", u"query", u"end", u"query",
                                           u"continue"}),
              window.log);
}

}  // namespace
