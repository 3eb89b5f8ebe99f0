// Property sheets and pages. The sheet is a dialog with a tab per page, the OK, Cancel, Apply
// and Help buttons (IDOK, IDCANCEL, 0x3021, IDHELP) and the pages as child dialogs, of which one
// shows at a time. Ctrl+Tab and Ctrl+PageDown go to the next page, Ctrl+Shift+Tab and
// Ctrl+PageUp to the previous one.
#pragma once

#include <vector>

#include "window/dialog.h"

constexpr DWORD PSH_NOAPPLYNOW = 0x00000080u;
constexpr int ID_APPLY_NOW = 0x3021;
// Control id of the sheet's tab strip, and its notification when the user picks a tab (the tab
// record's selection is then the picked index).
constexpr int AFX_IDC_TAB_CONTROL = 0x3020;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT template_id, UINT caption_id = 0);
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    void SetModified(BOOL changed = TRUE);
    CString GetCaption() const;
    CPropertySheet* GetSheet() const { return sheet_; }
    void OnOK() override;
    void OnCancel() override;

private:
    friend class CPropertySheet;
    UINT caption_id_;
    CPropertySheet* sheet_ = nullptr;
};

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
};

class CPropertySheet : public CDialog {
public:
    explicit CPropertySheet(UINT caption_id = 0, CWnd* parent = nullptr, UINT first_page = 0);
    explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT first_page = 0);

    PROPSHEETHEADERW m_psh{sizeof(PROPSHEETHEADERW), 0};

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    int GetActiveIndex() const { return active_; }
    CPropertyPage* GetActivePage() const;
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(LPCWSTR title);
    // The page dialogs are children of the sheet; they exist once they were first activated.
    HWND GetTabControl() const;

    BOOL Create(CWnd* parent = nullptr, DWORD style = 0xFFFFFFFFu);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnCmdMsg(UINT id, int code) override;

protected:
    bool CreateDialogWindow(HWND owner, HWND parent) override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    bool CreatePageWindow(CPropertyPage* page);

    CString caption_;
    UINT caption_id_ = 0;
    std::vector<CPropertyPage*> pages_;
    int active_ = -1;
    UINT first_page_;
};
