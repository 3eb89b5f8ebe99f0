// The About dialog: the versions of the utility's components as the client library reports
// them, and the driver's file version.
#pragma once

#include "window/afxwin.h"

struct WcVersionInfo;

// "major.minor.build.revision"; empty for a version of all zeros.
CString VnVersionText(const WcVersionInfo& version);

class VnAboutDlg : public CDialog {
public:
    explicit VnAboutDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void OnHelpButton();

    CString title_;
    CString copyright_;
    CString utility_version_;
    CString api_version_;
    CString auth_interface_version_;
    CString auth_driver_version_;
    CString driver_version_;

    DECLARE_MESSAGE_MAP()
};
