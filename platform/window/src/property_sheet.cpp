// Property sheets and pages.
#include <algorithm>

#include "window/property_sheet.h"
#include "window/user.h"
#include "window/window_directory.h"
#include "window_internal.h"

namespace {

// Builds a property sheet in code and switches between its pages, which are dialogs made on first
// activation. SetActivePage is the common path for the first page, keyboard steps, tab clicks and
// removal of the active page: it asks the old page to let go, then shows the new one. The page
// list and the tab control's lines share their indexes and have to change together. OK and Apply
// check the active page, then apply each page that has a window.
constexpr int kMargin = 7;
constexpr int kTabHeight = 24;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

}  // namespace

CPropertyPage::CPropertyPage(UINT template_id, UINT caption_id)
    : CDialog(template_id, nullptr), caption_id_(caption_id) {}

BOOL CPropertyPage::OnSetActive() {
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    // A FALSE result keeps the page active; it also stops OK and Apply before any page is applied.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    return TRUE;
}

// Keeps no modified state; Apply reaches every page that has a window, changed or not.
void CPropertyPage::SetModified(BOOL /*changed*/) {}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

CString CPropertyPage::GetCaption() const {
    CString caption;
    // The string resource wins over the caption in the dialog template; with neither the caption
    // is empty.
    if (caption_id_ != 0 && caption.LoadString(caption_id_)) {
        return caption;
    }
    const KrlResourceDialog* resource = krlwin::FindDialogInChain(template_id_);
    return resource != nullptr ? CString(resource->caption) : CString();
}

CPropertySheet::CPropertySheet(UINT caption_id, CWnd* parent, UINT first_page)
    : CDialog(0, parent), caption_id_(caption_id), first_page_(first_page) {}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT first_page)
    : CDialog(0, parent), caption_(caption), first_page_(first_page) {}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // The sheet stores the bare pointer, so the page object must stay alive while it is in the
    // list. Before the sheet has a window there is no tab to update; CreateDialogWindow adds the
    // captions then.
    page->sheet_ = this;
    pages_.push_back(page);
    if (HWND tab = GetTabControl()) {
        KrlWindowRecord* record = KrlFindWindowRecord(tab);
        record->lines.emplace_back(page->GetCaption().str());
        krlwin::Changed(tab, KrlWindowChange::Items);
    }
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    int index = GetPageIndex(page);
    if (index >= 0) {
        RemovePage(index);
    }
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return;
    }
    CPropertyPage* page = pages_[static_cast<size_t>(index)];
    // Has to be read before active_ is adjusted below. The removed page is not asked through
    // OnKillActive.
    bool was_active = index == active_;
    pages_.erase(pages_.begin() + index);
    if (HWND tab = GetTabControl()) {
        KrlWindowRecord* record = KrlFindWindowRecord(tab);
        record->lines.erase(record->lines.begin() + index);
        krlwin::Changed(tab, KrlWindowChange::Items);
    }
    if (page->m_hWnd != nullptr) {
        page->DestroyWindow();
    }
    page->sheet_ = nullptr;
    // The pages behind the removed one move down: with page 3 active, removing page 1 makes the
    // active index 2.
    if (index < active_) {
        --active_;
    } else if (was_active) {
        // Cleared first, because SetActivePage would otherwise take the neighbour that moved into
        // this index for the active page and return early. Removing index 1 of three activates the
        // new index 1; removing index 2 of three activates index 1.
        active_ = -1;
        if (!pages_.empty() && m_hWnd != nullptr) {
            SetActivePage(std::min(index, GetPageCount() - 1));
        }
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    // The -1 for an unknown page makes RemovePage do nothing and SetActivePage return FALSE.
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(active_);
}

HWND CPropertySheet::GetTabControl() const {
    return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL) : nullptr;
}

void CPropertySheet::SetTitle(LPCWSTR title) {
    caption_ = title;
    if (m_hWnd != nullptr) {
        SetWindowText(title);
    }
}

bool CPropertySheet::CreatePageWindow(CPropertyPage* page) {
    // Pages get their window on first activation, so a page that was not visited has none and
    // OnCmdMsg passes it over.
    if (page->m_hWnd != nullptr) {
        return true;
    }
    if (!page->CreateDialogWindow(nullptr, m_hWnd)) {
        return false;
    }
    RECT client;
    GetClientRect(&client);
    // Must match the sizes in CreateDialogWindow: a 314 by 268 client area leaves 300 by 200
    // pixels for the page, starting at 7, 31.
    RECT page_rect{kMargin, kMargin + kTabHeight, client.right - kMargin,
                   client.bottom - 2 * kMargin - kButtonHeight};
    page->MoveWindow(page_rect.left, page_rect.top, page_rect.right - page_rect.left,
                     page_rect.bottom - page_rect.top);
    return true;
}

// Leaves the active page (which may refuse), creates and shows the new one.
BOOL CPropertySheet::SetActivePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (page == nullptr || m_hWnd == nullptr) {
        if (page != nullptr) {
            // Without a sheet window the choice is only remembered, and OnInitDialog activates it
            // later.
            first_page_ = static_cast<UINT>(index);
            return TRUE;
        }
        return FALSE;
    }
    if (index == active_) {
        return TRUE;
    }
    if (CPropertyPage* old = GetActivePage()) {
        // Asked before anything changes, so a refusal leaves the old page visible and active_ as
        // it was.
        if (!old->OnKillActive()) {
            return FALSE;
        }
        old->ShowWindow(SW_HIDE);
    }
    if (!CreatePageWindow(page)) {
        return FALSE;
    }
    // Set before the tab change is announced and before OnSetActive, so code run from there
    // already gets the new page from GetActivePage.
    active_ = index;
    if (HWND tab = GetTabControl()) {
        KrlFindWindowRecord(tab)->selection = index;
        krlwin::Changed(tab, KrlWindowChange::Selection);
    }
    page->ShowWindow(SW_SHOW);
    page->OnSetActive();
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    return SetActivePage(GetPageIndex(page));
}

// The sheet: large enough for its largest page, a tab strip above and the buttons below.
bool CPropertySheet::CreateDialogWindow(HWND owner, HWND /*parent*/) {
    // Lower limits for the page area, which also serve a sheet whose pages have no template.
    int width = 200;
    int height = 100;
    for (CPropertyPage* page : pages_) {
        if (const KrlResourceDialog* resource = krlwin::FindDialogInChain(page->GetTemplateId())) {
            RECT r = krlwin::DialogUnitsToPixels(0, 0, resource->cx, resource->cy);
            width = std::max(width, static_cast<int>(r.right));
            height = std::max(height, static_cast<int>(r.bottom));
        }
    }
    if (caption_id_ != 0) {
        caption_.LoadString(caption_id_);
    }
    int sheet_width = width + 2 * kMargin;
    // Three margins: above the tab, between tab and buttons, and below the buttons. A 300 by 200
    // page gives a sheet of 314 by 268.
    int sheet_height = height + kTabHeight + 3 * kMargin + kButtonHeight;
    krlwin::WindowSpec spec;
    spec.kind = KrlWindowKind::Sheet;
    spec.owner = owner;
    spec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    spec.text = caption_.str();
    spec.rect = RECT{0, 0, sheet_width, sheet_height};
    HWND sheet = krlwin::CreateWindowRecord(spec, this);

    krlwin::WindowSpec tab;
    tab.kind = KrlWindowKind::Tab;
    tab.parent = sheet;
    tab.id = AFX_IDC_TAB_CONTROL;
    tab.style = WS_CHILD | WS_TABSTOP;
    tab.rect =
        RECT{kMargin, kMargin, sheet_width - kMargin, sheet_height - 2 * kMargin - kButtonHeight};
    HWND tab_window = krlwin::CreateWindowRecord(tab, nullptr);
    KrlWindowRecord* tab_record = KrlFindWindowRecord(tab_window);
    tab_record->visible = true;
    for (CPropertyPage* page : pages_) {
        // Same order as pages_, since a tab selection is used directly as a page index.
        tab_record->lines.emplace_back(page->GetCaption().str());
    }

    struct ButtonSpec {
        int id;
        const char16_t* text;
    };
    std::vector<ButtonSpec> buttons = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    // The flag is read only here, so it must be set before the sheet is created.
    if ((m_psh.dwFlags & PSH_NOAPPLYNOW) == 0) {
        buttons.push_back({ID_APPLY_NOW, u"&Apply"});
    }
    buttons.push_back({IDHELP, u"Help"});
    // Right-aligns the row: four buttons on a 414 wide sheet start at 86, and the last one ends at
    // 407, one margin from the edge.
    int x = sheet_width - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kMargin) +
            kMargin;
    for (const ButtonSpec& button : buttons) {
        krlwin::WindowSpec child;
        child.kind = KrlWindowKind::Button;
        child.parent = sheet;
        child.id = button.id;
        child.text = button.text;
        child.style =
            WS_CHILD | WS_TABSTOP | (button.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        int top = sheet_height - kMargin - kButtonHeight;
        child.rect = RECT{x, top, x + kButtonWidth, top + kButtonHeight};
        KrlFindWindowRecord(krlwin::CreateWindowRecord(child, nullptr))->visible = true;
        x += kButtonWidth + kMargin;
    }
    KrlStartWindowDirectory();
    krlwin::Announce(sheet);
    // Comes last because activating the first page needs the tab control and its captions.
    SendMessage(WM_INITDIALOG, 0, 0);
    // A handler may have destroyed the sheet during WM_INITDIALOG, which counts as failure.
    return IsWindow(sheet) != FALSE;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style) {
    parent_ = parent;
    if (!CreateDialogWindow(parent != nullptr ? parent->m_hWnd : nullptr, nullptr)) {
        return FALSE;
    }
    // The only style bit used; without it the sheet is created but not shown here.
    if ((style & WS_VISIBLE) != 0) {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CPropertySheet::OnInitDialog() {
    // A first page beyond the list falls back to 0. With no pages SetActivePage returns FALSE,
    // which is ignored.
    int first = first_page_ < pages_.size() ? static_cast<int>(first_page_) : 0;
    SetActivePage(first);
    return TRUE;
}

// Ctrl+Tab and Ctrl+PageDown: the next page; with Shift, or Ctrl+PageUp: the previous one.
BOOL CPropertySheet::PreTranslateMessage(MSG* message) {
    // The check for an empty list also keeps the remainder below from dividing by 0.
    if (message->message != WM_KEYDOWN || (message->lParam & KRL_KEY_CONTROL) == 0 ||
        pages_.empty()) {
        return FALSE;
    }
    int step = 0;
    if (message->wParam == VK_TAB) {
        step = (message->lParam & KRL_KEY_SHIFT) != 0 ? -1 : 1;
    } else if (message->wParam == VK_NEXT) {
        step = 1;
    } else if (message->wParam == VK_PRIOR) {
        step = -1;
    } else {
        return FALSE;
    }
    int count = GetPageCount();
    // Adding count keeps the result from being negative: page 0 of 3 with step -1 gives 2. The key
    // counts as handled even if the active page refuses to be left.
    SetActivePage(((active_ + step) % count + count) % count);
    return TRUE;
}

BOOL CPropertySheet::OnCmdMsg(UINT id, int code) {
    if (code != BN_CLICKED) {
        return FALSE;
    }
    if (id == IDOK || id == ID_APPLY_NOW) {
        CPropertyPage* active = GetActivePage();
        // Only the active page is checked, because other pages were checked when they were left.
        // TRUE on refusal means the click was handled, and the sheet stays open.
        if (active != nullptr && !active->OnKillActive()) {
            return TRUE;
        }
        for (CPropertyPage* page : pages_) {
            if (page->m_hWnd != nullptr) {
                page->OnApply();
            }
        }
        if (id == IDOK) {
            EndDialog(IDOK);
        }
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Other buttons, such as Help, are reported as not handled.
    return FALSE;
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header != nullptr && header->idFrom == static_cast<UINT_PTR>(AFX_IDC_TAB_CONTROL) &&
            header->code == TCN_SELCHANGE) {
            KrlWindowRecord* tab = KrlFindWindowRecord(header->hwndFrom);
            // The tab's record already holds the new selection when the notification arrives, so a
            // refused change has to be put back to active_ and announced again.
            int wanted = tab != nullptr ? tab->selection : active_;
            if (!SetActivePage(wanted) && tab != nullptr) {
                tab->selection = active_;
                krlwin::Changed(tab->hwnd, KrlWindowChange::Selection);
            }
            return 0;
        }
    }
    return CDialog::WindowProc(message, wparam, lparam);
}
