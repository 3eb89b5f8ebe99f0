// VnAdvancedStatisticsDlg: the modal "Advanced Statistics" dialog: every counter of the driver's
// two statistics records, read again on a timer of the display settings' refresh interval.
// User-interface thread only.
#pragma once

#include "vn_page_context.h"
#include "window/afxwin.h"

class VnAdvancedStatisticsDlg : public CDialog {
public:
    explicit VnAdvancedStatisticsDlg(VnPageContext& context, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

    UINT refresh_interval_ = 2000;  // milliseconds, set by the opener

private:
    void RefreshAdvancedStatistics();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    BOOL OnHelpInfo(HELPINFO* info);

    VnPageContext& context_;
    UINT_PTR timer_ = 0;
    WcDriverStatistics counters_;
    WcDriverStatisticData2 second_;

    DECLARE_MESSAGE_MAP()
};
