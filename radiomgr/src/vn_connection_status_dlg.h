// VnConnectionStatusDlg: the modeless top-level window "Connection Status" (dialog 140) that
// summarises the current connection and refreshes itself every 4 s (timer 105 on the layer's
// clock) while it is open. VnConnectionStatus owns the single instance: Show creates it or brings
// it to the front; closing the window in any way destroys it and the object. User-interface thread
// only.
#pragma once

#include <functional>
#include <memory>

#include "clientcore/clientcore.h"
#include "window/afxwin.h"

// The monitor's texts the window shows.
struct VnMonitorTexts {
    CString link_status;
    CString signal_strength;
    CString network_name;
    CString ap_name;
    CString ap_address;
    CString rx_rate;
    CString tx_rate;
};

// What the window reads of the current adapter and the utility's settings; the application's
// client-library layer answers it.
class VnConnectionStatusHost {
public:
    virtual ~VnConnectionStatusHost() = default;
    virtual bool HasAdapter() = 0;
    virtual bool HasMonitor() = 0;
    virtual VnMonitorTexts ReadMonitor() = 0;
    // The operating system's zero-configuration service controls the adapter.
    virtual bool ZeroConfigEnabled() = 0;
    virtual bool IsAPSActive(int* active) = 0;
    virtual bool GetActiveProfileName(CString& name) = 0;
    virtual bool GetIPAddress(CString& address) = 0;
    virtual uint32_t ActiveClientSoftware() = 0;
    // Nonzero unless an adapter is present and its radio is on.
    virtual int RadioTest() = 0;
    // The adapter's picture (a bitmap id of the program), 0 for none.
    virtual UINT AdapterBitmap() = 0;
};

class VnConnectionStatusDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimer = 105;
    static constexpr UINT kPeriodMs = 4000;

    // `closed` runs once the window is gone (the owner deletes the object there).
    VnConnectionStatusDlg(VnConnectionStatusHost& host, std::function<void()> closed);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void RefreshConnectionStatus();
    // Chooses the adapter's picture again (after an adapter was removed or inserted).
    void UpdateAdapterPicture();
    UINT PictureId() const { return picture_id_; }

protected:
    void PostNcDestroy() override;

private:
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    BOOL OnHelpInfo(HELPINFO* info);

    VnConnectionStatusHost& host_;
    std::function<void()> closed_;
    CString active_profile_, auto_selection_, adapter_address_;
    VnMonitorTexts monitor_;
    CBitmap picture_;
    UINT picture_id_ = 0;
    bool picture_set_ = false;
    UINT_PTR timer_ = 0;
    DECLARE_MESSAGE_MAP()
};

// The application's one connection status window.
class VnConnectionStatus {
public:
    explicit VnConnectionStatus(VnConnectionStatusHost& host) : host_(host) {}
    // Creates the window (without a parent, shown normal) or brings the open one to the front.
    void Show();
    // The open window, or null.
    VnConnectionStatusDlg* Window() const { return dialog_.get(); }
    // After an adapter was removed or inserted: the open window reads everything again.
    void Refresh();
    // Destroys the open window and its object.
    void Close();

private:
    VnConnectionStatusHost& host_;
    std::unique_ptr<VnConnectionStatusDlg> dialog_;
};
