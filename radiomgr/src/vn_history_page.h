// VnHistoryPage: the main sheet's "Events History" page: the adapter's events as read-only lines,
// saved to a text file in the ANSI code page or cleared. User-interface thread only.
#pragma once

#include <string>

#include "window/afxwin.h"

class VnHistoryPage : public CPropertyPage {
public:
    VnHistoryPage();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    // The page has nothing to refresh.
    void PeriodicRefresh() {}

    // One event line at the end of the history (a line break before it when the history is not
    // empty), scrolled into view; Save and Clear become enabled. Nothing before the page exists.
    void AppendLine(const CString& line);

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
