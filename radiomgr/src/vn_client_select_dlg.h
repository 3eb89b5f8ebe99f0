// The client software selection: VnClientSelectDlg (dialog 201, "Select Client Software") asks
// which software controls the adapter and whether to offer the choice at start-up again;
// VnClientSelectProgressDlg (dialog 199) then follows the switch, reading the recorded client
// software every 5 s for up to six ticks, and reports success or failure. Both are modal; the
// user-interface thread only.
#pragma once

#include <cstdint>

#include "vn_client_software.h"
#include "window/afxwin.h"

class Clientcore;

class VnClientSelectDlg : public CDialog {
public:
    // `client` (may be null) answers the operating system's version code.
    explicit VnClientSelectDlg(Clientcore* client, CWnd* parent = nullptr);

    void SetSelection(uint32_t type) { selection_ = type; }
    uint32_t GetSelection() const { return selection_; }
    // Set before DoModal: the "Vendor" mode and whether the "Don't show" box is shown.
    uint32_t vendor_mode_ = 0;
    int show_check_box_ = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    BOOL OnHelpInfo(HELPINFO* info);

    Clientcore* const client_;
    uint32_t selection_ = kVnClientThisUtility;
    DECLARE_MESSAGE_MAP()
};

class VnClientSelectProgressDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimer = 200;
    static constexpr UINT kPeriodMs = 5000;

    explicit VnClientSelectProgressDlg(CWnd* parent = nullptr);
    void SetTarget(uint32_t type) { target_ = type; }

    BOOL OnInitDialog() override;

private:
    void OnTimer(UINT_PTR id);
    void OnDestroy();

    uint32_t target_ = kVnClientNone;
    bool reached_ = false;
    int ticks_ = 1;
    UINT_PTR timer_ = 0;
    CProgressCtrl bar_;
    DECLARE_MESSAGE_MAP()
};
