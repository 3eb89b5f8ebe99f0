// VnTrayPrefsDlg (dialog 135): the user ticks the tray menu entries to show, among those offered,
// and switches the start with the system on or off. OK writes both through the menu model; Cancel
// changes nothing.
#pragma once

#include "vn_check_list_box.h"
#include "window/afxwin.h"

class VnTrayMenuList;

class VnTrayPrefsDlg : public CDialog {
public:
    VnTrayPrefsDlg(VnTrayMenuList& list, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* exchange) override;

private:
    void OnLineDoubleClicked();

    VnTrayMenuList& list_;
    VnCheckListBox lines_;

    DECLARE_MESSAGE_MAP()
};
