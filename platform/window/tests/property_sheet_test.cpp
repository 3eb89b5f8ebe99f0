// Property sheets: pages, keyboard page switching, a modal sheet hidden and shown again.
#include "headless_fixture.h"

namespace {

// Runs property sheets on the headless back end and operates them from idle steps, closures queued
// before DoModal that run while its modal loop waits. Pages write their activations and departures
// to a log that the sheet owns, and a page can be told to refuse to be left. The sheet keeps a
// flag that decides whether a request to show its window is let through. Each scenario must end
// with a step that closes the sheet, or DoModal would not return.
class Page : public CPropertyPage {
public:
    Page(UINT id, UINT caption, std::vector<std::u16string>& log)
        : CPropertyPage(id, caption), log_(log) {}
    BOOL OnSetActive() override {
        log_.push_back(u"active " + GetCaption().str());
        return CPropertyPage::OnSetActive();
    }
    // The attempt is logged even when it is refused; FALSE keeps the page active.
    BOOL OnKillActive() override {
        log_.push_back(u"leave " + GetCaption().str());
        return refuse_leave ? FALSE : CPropertyPage::OnKillActive();
    }
    bool refuse_leave = false;

private:
    std::vector<std::u16string>& log_;
};

// The main sheet's pattern: it may start hidden, refusing to be shown while hidden.
class Sheet : public CPropertySheet {
public:
    // Both pages hold a reference to log, so log must stay declared before them: members are built
    // in declaration order and destroyed in reverse.
    Sheet() : CPropertySheet(u"Test Sheet"), first(140, 101, log), second(141, 102, log) {
        AddPage(&first);
        AddPage(&second);
        m_psh.dwFlags |= PSH_NOAPPLYNOW;
    }
    std::vector<std::u16string> log;
    Page first;
    Page second;
    bool shown = true;

    void SetShown(bool show) {
        // The flag changes before ShowWindow, because OnWindowPosChanging reads it during that
        // call; with the old value the request to show would be stripped.
        shown = show;
        ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    BOOL OnInitDialog() override {
        BOOL result = CPropertySheet::OnInitDialog();
        SetShown(start_shown);
        return result;
    }
    bool start_shown = true;

private:
    void OnWindowPosChanging(WINDOWPOS* position) {
        CWnd::OnWindowPosChanging(position);
        // Removing SWP_SHOWWINDOW here stops others from showing the sheet too, such as the code
        // that opens it.
        if (!shown) {
            position->flags &= ~SWP_SHOWWINDOW;
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Sheet, CPropertySheet)
ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

using SheetRules = Headless;

TEST_F(SheetRules, ControlTabAndPageKeysSwitchPagesAndAPageMayRefuseToLeave) {
    Sheet sheet;
    struct Step {
        WPARAM key;
        LPARAM modifiers;
        int page;
    } steps[] = {{VK_TAB, KRL_KEY_CONTROL, 1},
                 {VK_TAB, KRL_KEY_CONTROL, 0},
                 {VK_TAB, KRL_KEY_CONTROL | KRL_KEY_SHIFT, 1},
                 {VK_PRIOR, KRL_KEY_CONTROL, 0},
                 {VK_NEXT, KRL_KEY_CONTROL, 1},
                 {VK_TAB, 0, 1}};
    for (const Step& step : steps) {
        // The key press and its checks are separate steps, so the loop can handle the messages in
        // between. The step is captured by copy, as the closures run after this loop has ended.
        Ui().AddIdleStep([&sheet, step] { KrlUserPressesKey(sheet, step.key, step.modifiers); });
        Ui().AddIdleStep([&sheet, step] {
            EXPECT_EQ(step.page, sheet.GetActiveIndex()) << step.key;
            EXPECT_EQ(step.page, Record(sheet.GetTabControl()).selection);
            EXPECT_TRUE(sheet.GetPage(step.page)->IsWindowVisible());
            EXPECT_FALSE(sheet.GetPage(1 - step.page)->IsWindowVisible());
        });
    }
    Ui().AddIdleStep([&] {
        sheet.second.refuse_leave = true;
        KrlUserSelects(sheet.GetTabControl(), 0);  // a click on the first tab
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(1, sheet.GetActiveIndex());
        EXPECT_EQ(1, Record(sheet.GetTabControl()).selection)
            << "the tab strip follows the refusal";
        // Lifted before Cancel is clicked, so that closing does not depend on a page that refuses
        // to be left.
        sheet.second.refuse_leave = false;
        KrlUserClicks(::GetDlgItem(sheet, IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(u"active First", sheet.log.front());
}

TEST_F(SheetRules, AModalSheetStartsHiddenIsShownAgainAndEndsOnlyByEndDialog) {
    Sheet sheet;
    // Must be set before DoModal, since OnInitDialog reads it.
    sheet.start_shown = false;
    Ui().AddIdleStep([&] {
        EXPECT_FALSE(sheet.IsWindowVisible()) << "started hidden while its loop runs";
        EXPECT_TRUE(sheet.InModalLoop());
        EXPECT_EQ(nullptr, ::GetDlgItem(sheet, ID_APPLY_NOW)) << "PSH_NOAPPLYNOW";
        sheet.SetShown(true);
    });
    Ui().AddIdleStep([&] {
        EXPECT_TRUE(sheet.IsWindowVisible());
        sheet.SetShown(false);
    });
    Ui().AddIdleStep([&] {
        EXPECT_FALSE(sheet.IsWindowVisible());
        EXPECT_TRUE(sheet.InModalLoop()) << "hiding does not end the loop";
        sheet.SetShown(true);
    });
    Ui().AddIdleStep([&] { sheet.EndDialog(IDOK); });
    EXPECT_EQ(IDOK, sheet.DoModal());
}

TEST_F(SheetRules, PagesAreAddedAndRemovedWhileTheSheetRuns) {
    Sheet sheet;
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_EQ(2, sheet.GetPageCount());
    EXPECT_EQ(u"Test Sheet", Record(sheet).text);
    ASSERT_EQ(2u, Record(sheet.GetTabControl()).lines.size());
    EXPECT_EQ(u"Second", Record(sheet.GetTabControl()).lines[1].text);
    EXPECT_EQ(nullptr, sheet.second.m_hWnd) << "a page is created when first activated";
    sheet.SetActivePage(1);
    ASSERT_NE(nullptr, sheet.second.m_hWnd);
    // The removed page is the active one, so the sheet falls back to page 0. Only the page's
    // window goes away; the Page object is a member of the sheet and can be added again below.
    sheet.RemovePage(&sheet.second);
    EXPECT_EQ(1, sheet.GetPageCount());
    EXPECT_EQ(0, sheet.GetActiveIndex());
    EXPECT_EQ(nullptr, sheet.second.m_hWnd);
    sheet.AddPage(&sheet.second);
    EXPECT_EQ(2u, Record(sheet.GetTabControl()).lines.size());
}

}  // namespace
