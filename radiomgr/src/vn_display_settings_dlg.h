// VnDisplaySettingsDlg: the modal dialog "Display Settings" (dialog 144) that edits an adapter
// monitor's display state: signal in dBm or percent, the refresh interval in whole seconds (1 to
// 5) and relative or cumulative statistics. The opener sets `state_` before DoModal and reads it
// after IDOK. User-interface thread only.
#pragma once

#include "guicore/guicore.h"
#include "window/afxwin.h"

class VnDisplaySettingsDlg : public CDialog {
public:
    static constexpr int kMinSeconds = 1;
    static constexpr int kMaxSeconds = 5;

    explicit VnDisplaySettingsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* exchange) override;

    WgMonitorState state_;

private:
    BOOL OnHelpInfo(HELPINFO* info);

    int units_ = 0;    // 0 percent, 1 dBm
    int seconds_ = 1;  // the refresh interval
    int data_ = 0;     // 0 relative, 1 cumulative
    CEdit seconds_edit_;
    DECLARE_MESSAGE_MAP()
};
