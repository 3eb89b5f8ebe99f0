// The utility's main window: a property sheet run modally for the program's life, with the
// pages, the main menu, the notification-area icon and the periodic timer. It may live hidden
// (window-shown flag 0). It receives the adapter status events, the setup application's
// broadcast and the private messages of the pages and dialogs.
//
// The class is spread over files by concern: vn_app_prop_sheet.cpp holds its core (construction,
// OnInitDialog, showing and hiding, the window's life, the commands of the core and the adapter
// events); other concerns add their handlers in files of their own.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "vn_app_prop_page.h"
#include "vn_lan_monitor.h"
#include "vn_tray_icon.h"
#include "window/afxwin.h"

class VnAppConfig;
class VnTrayMenuList;
class WcProfile;
class VnAppPageContext;
class VnLinkStatusPage;
class VnConfigurationPage;
class VnStatisticsPage;
class VnHistoryPage;

// A page that keeps the events history: one line appended per adapter status event.
class VnHistoryLog {
public:
    // False when the history's text control does not exist (the line is then not kept).
    virtual bool AppendHistoryLine(const CString& line) = 0;

protected:
    ~VnHistoryLog() = default;
};

// Appends `line` to a multi-line edit control: a line break first when the control holds text,
// the view scrolled to the end. Only the new text is handed to the control.
void VnAppendEditLine(CEdit& edit, const CString& line);

// Whether a radio state counts as off: switched off in software, in hardware, or both.
bool VnRadioIsOff(int32_t state);
// The state the radio switch asks for after reading `state` (`read` false: the read failed, and
// nothing is switched): on for a radio that is off, off for one that is on.
std::optional<int32_t> VnRadioSwitchTarget(bool read, int32_t state);

// The history text of an adapter status event (type, lParam), empty when the type has none.
CString VnHistoryText(UINT type, LPARAM lparam);

class VnAppPropSheet : public CPropertySheet, public VnLanMonitorHost, public VnTrayTipSource {
public:
    VnAppPropSheet(UINT caption_id, CWnd* parent, UINT first_page);
    ~VnAppPropSheet() override;
    VnAppPropSheet(const VnAppPropSheet&) = delete;
    VnAppPropSheet& operator=(const VnAppPropSheet&) = delete;

    BOOL OnInitDialog() override;

    // Stores the flag and shows (nonzero) or hides the window.
    void SetWindowShowState(int show);
    int GetWindowShowState() const { return window_shown_; }
    // The decision of start-up, applied in OnInitDialog.
    void SetShowAtStart(bool show) { show_at_start_ = show; }
    void OnTrayLaunchApp();
    // The client software choice after a launch; the offer's result (1 when the vendor is 2).
    int OfferClientSelection(int ask);
    // The client software choice (with the start-up box when `show_check_box`), one at a time.
    void ShowClientSelect(int show_check_box);
    // The active page's periodic refresh.
    void RefreshActivePage();

    // The window that takes the adapter events while it is open (the network-managed test
    // dialog), or null.
    void SetAdapterEventTarget(CWnd* target) { event_target_ = target; }
    // The page keeping the events history, or null.
    void SetHistoryLog(VnHistoryLog* log) { history_ = log; }

    int IsTrayIconEnabled() const { return tray_icon_enabled_; }
    int GetVendor() const { return vendor_; }

    // ---- Periodic work (vn_app_prop_sheet_periodic.cpp) ----
    void OnTimer(UINT_PTR id);
    void TitleBarTimer();
    void OnTrayTimer();
    void ReactivateAfterZeroConfig();
    void CheckForZeroConfig();
    void CheckForProfiles();
    void ImportFromPACFiles();
    void UpgradeEapFastProfiles();

    // ---- Menus and the icon choice (vn_app_prop_sheet_menus.cpp) ----
    void OnInitMenu(CMenu* menu);
    void PrepareTrayMenu(CMenu* menu, int32_t radio_state);
    void TrayInitConfigMenu(CMenu* menu, bool type9);
    void RemoveHiddenTrayItems(CMenu* menu);
    void RemoveDiagnosticsItem();
    void OnSelectProfile(UINT id);
    void OnToggleAutoSelect();
    // Nonzero when the profile fits the adapter; otherwise the user may go and edit it.
    int ConfirmProfileFits(WcProfile* profile);
    void UpdateTrayIcon();
    void SetTrayIconVisible(int visible);
    int IsTrayIconVisible() const { return tray_icon_visible_; }
    // The names behind the profile items of the last tray menu (item id - 32900).
    const std::vector<CString>& GetProfileNames() const { return profile_names_; }

    // ---- The notification icon, its menu model and the wired-LAN rule
    // (vn_app_prop_sheet_tray.cpp) ----
    VnTrayIcon* GetTrayIcon() const { return tray_icon_.get(); }
    VnTrayMenuList* GetTrayMenuList() const { return tray_menu_list_.get(); }
    VnLanMonitor* GetLanMonitor() const { return lan_monitor_.get(); }
    LRESULT OnDisableOnLAN(WPARAM wparam = 0, LPARAM lparam = 0);
    void OnTrayDisableOnLAN();
    bool ReadRadioState(int32_t* state) override;
    void SwitchRadio() override { OnToggleRadio(); }
    void Trace(const char16_t* line) override;
    bool ReadTipFacts(VnTrayTipFacts* facts) override;

protected:
    void OnMainExit();
    void OnToggleRadio();
    void OnReauthenticate();
    void OnRunDiagnostics();
    void OnAbout();
    void OnShowConnectionStatus();
    void OnHelpContents();
    void OnExit();
    void OnActionManualLeapLogin();
    void OnTrayLaunchAppCommand();
    void OnClose();
    void OnEndSession(BOOL ending);
    BOOL OnQueryEndSession();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnSysCommand(UINT id, LPARAM lparam);
    void OnSize(UINT type, int cx, int cy);
    void OnNcPaint();
    void OnWindowPosChanging(WINDOWPOS* position);
    UINT OnPowerBroadcast(UINT event, LPARAM data);
    LRESULT OnRefreshBssidList(WPARAM wparam, LPARAM lparam);
    LRESULT OnUpdatePage(WPARAM wparam, LPARAM lparam);
    LRESULT OnLaunchApp(WPARAM wparam, LPARAM lparam);
    LRESULT OnAdapterStatusEvent(WPARAM type, LPARAM lparam);
    LRESULT OnKRSucessBroadcast(WPARAM wparam, LPARAM lparam);

    // The dialogs of the Options menu (vn_app_prop_sheet_dialogs.cpp): scan list columns, display
    // settings, client software choice and its switch.
    void OnScanListSettings();
    void OnDisplaySettings();
    void OnSelectClientSoftware();
    void OnSelectClientFromMenu(UINT id);
    void SwitchClientSoftware(uint32_t type);

    // The radio switch, its messages and its wait.
    CString ToggleRadio();

    // The pages (vn_app_prop_sheet_pages.cpp): Current Status, Profile Management under the
    // profile-management policy, Diagnostics, Events History when "DisplayHistory" asks for it.
    void AddPages();
    LRESULT OnRefreshProfilePage(WPARAM wparam, LPARAM lparam);
    std::unique_ptr<VnAppPageContext> page_context_;
    std::unique_ptr<VnLinkStatusPage> status_page_;
    std::unique_ptr<VnConfigurationPage> profile_page_;
    std::unique_ptr<VnStatisticsPage> statistics_page_;
    std::unique_ptr<VnHistoryPage> history_page_;
    // The tray's parts, made as the window is (vn_app_prop_sheet_tray.cpp).
    void InitTray();
    LRESULT OnTrayNotification(WPARAM wparam, LPARAM lparam);
    LRESULT OnTaskbarCreated(WPARAM wparam, LPARAM lparam);
    LRESULT OnInitMenuPopup(WPARAM wparam, LPARAM lparam);
    LRESULT OnLanStatusChange(WPARAM wparam, LPARAM lparam);
    void OnTrayPreferences();
    void OnToggleTrayIcon();
    void OnProfileItem(UINT id);
    // Whether the monitor answers (a reading, or "not associated" after a first sample).
    bool MonitorAnswers() const;

    HICON sheet_icon_ = nullptr;
    CMenu main_menu_;
    int window_shown_ = 1;
    int tray_icon_visible_ = 1;
    int tray_icon_enabled_ = 1;
    int last_tray_icon_id_ = -1;
    UINT_PTR timer_id_ = 0;
    int compatibility_check_pending_ = 1;
    int radio_toggle_busy_ = 0;
    int32_t last_radio_state_ = -1;  // of the last toggle; -1 when it could not be read
    int zero_config_seen_ = 0;
    int zero_config_check_done_ = 0;
    int zero_config_check_busy_ = 0;
    int tick_counter_ = 0;
    int vendor_ = 0;
    bool show_at_start_ = true;
    bool client_select_open_ = false;  // one choice dialog at a time, also when a request nests
    WcProfile* active_profile_ = nullptr;
    CWnd* event_target_ = nullptr;
    VnHistoryLog* history_ = nullptr;
    std::unique_ptr<VnTrayMenuList> tray_menu_list_;
    std::unique_ptr<VnTrayIcon> tray_icon_;
    std::unique_ptr<VnLanMonitor> lan_monitor_;
    std::vector<CString> profile_names_;
    CString last_title_;

    DECLARE_MESSAGE_MAP()
};
