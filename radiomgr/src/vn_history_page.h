// VnHistoryPage: the main sheet's "Events History" page: the adapter's events as read-only lines,
// saved to a text file in the ANSI code page or cleared. User-interface thread only.
#pragma once

#include <string>

#include "vn_app_prop_page.h"
#include "vn_app_prop_sheet.h"
#include "window/afxwin.h"

class VnHistoryPage : public VnAppPropPage, public VnHistoryLog {
public:
    VnHistoryPage();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    // The page has nothing to refresh.
    void PeriodicRefresh() override {}

    // One event line at the end of the history, scrolled into view; Save and Clear become
    // enabled. False before the page's text control exists.
    bool AppendHistoryLine(const CString& line) override;

    // Writes `text` to `path` in the ANSI code page, its characters outside it replaced: to a new
    // file beside it, renamed over `path` once complete, so a failure leaves `path` as it was and
    // nothing half-written. Empty on success, else the reason.
    static std::u16string WriteHistoryFile(const std::u16string& path, const std::u16string& text);

private:
    void OnSave();
    void OnClear();

    CEdit text_;
    CButton save_;
    CButton clear_;

    DECLARE_MESSAGE_MAP()
};
