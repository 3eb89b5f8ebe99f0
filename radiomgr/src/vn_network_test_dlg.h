// VnNetworkTestDlg: the network-managed diagnostics test (dialog 200). The user picks a diagnostic
// profile and starts the diagnostic channel mode; the adapter joins the diagnostic network, and
// the network then drives tests whose requests the adapter reports as status events
// ("AdapterStatusEvent", sent to this dialog while it is open). The dialog logs the mode changes
// and every request in a colour list box, shows a waiting dialog (dialog 202) while the client
// waits for the network, and saves the log as a text report. Every way out passes through the
// question whether to leave the mode. Timers run on the layer's clock. User-interface thread only.
#pragma once

#include "clientcore/clientcore.h"
#include "vn_color_list_box.h"
#include "window/afxwin.h"

// The waiting dialog: "The client is waiting for tests to begin." with Cancel.
class VnNetworkTestProgressDlg : public CDialog {
public:
    explicit VnNetworkTestProgressDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
};

class VnNetworkTestDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimer = 103;
    static constexpr UINT kWaitMs = 5000;     // after Start, before the waiting dialog
    static constexpr UINT kWaitingMs = 1000;  // while the waiting dialog is up
    static constexpr UINT_PTR kReloadTimer = 104;
    static constexpr UINT kReloadPauseMs = 2000;  // after the adapter's status changed
    static constexpr int kChannelSeconds = 10;    // the time the network gets to begin its tests

    // `client` and `adapter` (the current one, may be null) stay the caller's.
    VnNetworkTestDlg(Clientcore* client, WcAdapter* adapter, CWnd* parent = nullptr);
    ~VnNetworkTestDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* exchange) override;

    bool ModeActive() const { return mode_active_; }
    // The report's default file: the program's folder and "DiagReport.txt".
    static CString DefaultReportPath();

private:
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnClose();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnStartStop();
    void OnSaveReport();
    void OnCloseButton();
    void OnProfileChange();
    LRESULT OnAdapterStatusEvent(WPARAM type, LPARAM value);

    // Reopens the diagnostics object and refills the profiles; with `stop` the mode is stopped
    // first; with `pause` the reload follows 2000 ms later (the window keeps answering meanwhile).
    void ReloadDiagnostics(bool stop, bool pause);
    void FinishReload();
    void StartStopTest();
    void ShowModeChange();
    void ShowClientDetails();
    void UpdateButtons();
    void TakeSelectedProfile();
    bool ConfirmLeaveDiagnosticMode();
    void OnCcxEvent(uint32_t type, LPARAM value);
    void Separator();
    void Line(UINT string_id, COLORREF colour, const CString& tail = CString());
    void ReleaseDiagnostics();
    void SwitchChannel(bool on, const CString& profile);

    Clientcore* const client_;
    WcAdapter* const adapter_;
    WcDiagnostics* diagnostics_ = nullptr;
    bool usable_ = false;
    bool mode_active_ = false;
    bool waiting_ = false;
    bool connected_ = false;
    bool test_running_ = false;
    bool waiting_shown_ = false;
    bool question_open_ = false;
    CString profile_name_;
    CString ssid_;
    UINT_PTR timer_ = 0;
    VnNetworkTestProgressDlg* waiting_dialog_ = nullptr;  // while it runs
    VnColorListBox results_;
    CComboBox profiles_;
    DECLARE_MESSAGE_MAP()
};
