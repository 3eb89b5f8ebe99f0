// The adapter-information dialog: card name, MAC address, driver file, version and date, and the
// client that controls the adapter.
#pragma once

#include "window/afxwin.h"

class VnAdapterInfoDlg : public CDialog {
public:
    explicit VnAdapterInfoDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnHelpInfo(HELPINFO* info);

    CString card_name_;
    CString mac_;
    CString driver_;
    CString driver_version_;
    CString driver_date_;
    CString client_name_;
    CString serial_;

    DECLARE_MESSAGE_MAP()
};
