// The main sheet's core: construction, OnInitDialog, showing and hiding, the window's life, the
// commands of the core and the adapter events.
#include "vn_app_prop_sheet.h"

#include <unistd.h>

#include "app_ids.h"
#include "tray_ids.h"
#include "vn_about_dlg.h"
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_page_context.h"
#include "vn_configuration_page.h"
#include "vn_history_page.h"
#include "vn_lan_event_sink.h"
#include "vn_link_status_page.h"
#include "vn_statistics_page.h"
#include "vn_trace.h"
#include "vn_tray_menu_list.h"
#include "win32/process.h"
#include "win32/thread.h"
#include "window/window_record.h"

namespace {

constexpr UINT kPeriodicTimer = 101;
constexpr UINT kPeriodicMilliseconds = 2000;

// Registered message numbers are known only at run time, so these are const values filled at
// start-up, and the map below binds them with ON_REGISTERED_MESSAGE instead of ON_MESSAGE.
const UINT kAdapterStatusEvent = VnAdapterStatusEventMessage();
const UINT kKRSuccessMessage = RegisterWindowMessageW(u"KRSuccessMessage");
// The shell broadcasts this message when it creates the taskbar, for example after Explorer
// restarts; notification icons added earlier are gone by then.
const UINT kTaskbarCreated = RegisterWindowMessageW(u"TaskbarCreated");

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Sends IDCANCEL to every top-level window `owner` owns, innermost first.
void CancelOwnedWindows(HWND owner) {
    for (HWND window : KrlTopLevelWindows()) {
        if (window != owner && GetWindow(window, GW_OWNER) == owner) {
            // The recursion comes before the send so that a nested dialog ends before its owner:
            // if the sheet owns A and A owns B, B is cancelled first, then A. SendMessageW waits,
            // so B has handled its cancel before A gets one.
            CancelOwnedWindows(window);
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
    }
}

}  // namespace

// Both ends of a command range belong to it: 32900 to 33000 brings 101 identifiers to
// OnProfileItem. The posted VN_WM_ messages let the pages, another instance and the sheet itself
// ask for work that runs later from the message loop.
BEGIN_MESSAGE_MAP(VnAppPropSheet, CPropertySheet)
ON_COMMAND(32779, &VnAppPropSheet::OnMainExit)
ON_COMMAND(32771, &VnAppPropSheet::OnToggleRadio)
ON_COMMAND(32777, &VnAppPropSheet::OnReauthenticate)
ON_COMMAND(32773, &VnAppPropSheet::OnRunDiagnostics)
ON_COMMAND(32784, &VnAppPropSheet::OnAbout)
ON_COMMAND(32785, &VnAppPropSheet::OnShowConnectionStatus)
ON_COMMAND(32774, &VnAppPropSheet::OnHelpContents)
ON_COMMAND(32776, &VnAppPropSheet::OnExit)
ON_COMMAND(32778, &VnAppPropSheet::OnTrayLaunchAppCommand)
ON_COMMAND(33303, &VnAppPropSheet::OnScanListSettings)
ON_COMMAND(33304, &VnAppPropSheet::OnSelectClientSoftware)
ON_COMMAND(32780, &VnAppPropSheet::OnDisplaySettings)
ON_COMMAND_RANGE(33306, 33307, &VnAppPropSheet::OnSelectClientFromMenu)
ON_WM_CLOSE()
ON_WM_ENDSESSION()
ON_WM_HELPINFO()
ON_WM_QUERYENDSESSION()
ON_WM_SYSCOMMAND()
ON_WM_SIZE()
ON_WM_NCPAINT()
ON_WM_WINDOWPOSCHANGING()
ON_COMMAND(32775, &VnAppPropSheet::OnActionManualLeapLogin)
ON_MESSAGE(VN_WM_REFRESH_BSSID_LIST, &VnAppPropSheet::OnRefreshBssidList)
ON_MESSAGE(VN_WM_UPDATE_PAGE, &VnAppPropSheet::OnUpdatePage)
ON_MESSAGE(VN_WM_LAUNCH_APP, &VnAppPropSheet::OnLaunchApp)
ON_MESSAGE(VN_WM_REFRESH_PROFILE_PAGE, &VnAppPropSheet::OnRefreshProfilePage)
ON_WM_POWERBROADCAST()
ON_REGISTERED_MESSAGE(kAdapterStatusEvent, &VnAppPropSheet::OnAdapterStatusEvent)
ON_REGISTERED_MESSAGE(kKRSuccessMessage, &VnAppPropSheet::OnKRSucessBroadcast)
// The periodic work, the menus, the notification icon and the wired-LAN rule.
ON_WM_TIMER()
ON_WM_INITMENU()
ON_MESSAGE(WM_INITMENUPOPUP, &VnAppPropSheet::OnInitMenuPopup)
ON_MESSAGE(VN_WM_TRAY_NOTIFY, &VnAppPropSheet::OnTrayNotification)
ON_REGISTERED_MESSAGE(kTaskbarCreated, &VnAppPropSheet::OnTaskbarCreated)
ON_MESSAGE(WM_VN_LAN_STATUS, &VnAppPropSheet::OnLanStatusChange)
ON_MESSAGE(VN_WM_DISABLE_ON_LAN, &VnAppPropSheet::OnDisableOnLAN)
ON_COMMAND(ID_TRAY_DISABLE_ON_LAN, &VnAppPropSheet::OnTrayDisableOnLAN)
ON_COMMAND(ID_TRAY_PREFERENCES, &VnAppPropSheet::OnTrayPreferences)
ON_COMMAND(33302, &VnAppPropSheet::OnToggleAutoSelect)
ON_COMMAND(32772, &VnAppPropSheet::OnToggleTrayIcon)
ON_COMMAND_RANGE(32900, 33000, &VnAppPropSheet::OnProfileItem)
END_MESSAGE_MAP()

VnAppPropSheet::VnAppPropSheet(UINT caption_id, CWnd* parent, UINT first_page)
    : CPropertySheet(caption_id, parent, first_page) {
    AddPages();
    VnApp* app = VnGetApp();
    if (app != nullptr && app->GetResourceDll() != nullptr) {
        // Loaded without LR_SHARED, so the sheet owns this icon and the destructor has to destroy
        // it.
        sheet_icon_ = static_cast<HICON>(LoadImageW(
            app->GetResourceDll(), MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON, 16, 16, 0));
    }
    VnAppConfig* config = VnGetAppConfig();
    if (config != nullptr && config->GetAdapter() != nullptr) {
        // Stays 0 if IsEnabled does not fill it in, which then counts as not enabled.
        int enabled = 0;
        WgZeroConfig(u"WZCSVC").IsEnabled(config->GetAdapter(), &enabled);
        zero_config_seen_ = enabled;
    }
    WgRegKey key;
    DWORD show_tray = 1;
    if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, kVnSettingsKey) &&
        key.GetValue(u"ShowTray", &show_tray)) {
        // Any nonzero value becomes 1. When the key or value is missing the member keeps its
        // default. The flag also decides whether OnMainExit hides the sheet or closes it.
        tray_icon_enabled_ = show_tray != 0 ? 1 : 0;
    }
}

VnAppPropSheet::~VnAppPropSheet() {
    // The icon goes before the window it reports to.
    tray_icon_.reset();
    if (sheet_icon_ != nullptr) {
        DestroyIcon(sheet_icon_);
    }
}

BOOL VnAppPropSheet::OnInitDialog() {
    VnTraceLine(u"VnAppPropSheet::OnInitDialog()\n");
    // The base call comes first because the menus, buttons and pages changed below must already
    // exist.
    const BOOL result = CPropertySheet::OnInitDialog();
    ModifyStyle(0, WS_SYSMENU);
    SetWindowText(LoadText(IDS_SHEET_CAPTION));
    if (CMenu* system = GetSystemMenu(FALSE); system != nullptr) {
        system->AppendMenu(MF_SEPARATOR);
        system->AppendMenu(MF_STRING, SC_MINIMIZE, LoadText(IDS_MINIMIZE));
        system->AppendMenu(MF_STRING, SC_RESTORE, LoadText(IDS_RESTORE));
        // Restore starts greyed because the window is not minimized yet; from here on OnSize
        // switches the two added items.
        system->EnableMenuItem(SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
    }
    if (sheet_icon_ != nullptr) {
        SetIcon(sheet_icon_, TRUE);
        SetIcon(sheet_icon_, FALSE);
    }
    // The sheet is left through its menu or the close box, so the standard property sheet buttons
    // are both hidden and disabled.
    for (int id : {IDOK, IDCANCEL, IDHELP}) {
        if (CWnd* button = GetDlgItem(id); button != nullptr) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    }
    if (main_menu_.LoadMenu(IDR_MAIN_MENU)) {
        SetMenu(&main_menu_);
    }
    RemoveDiagnosticsItem();
    // The sheet ends on page 0 whatever first page the constructor was given. The count test keeps
    // an empty sheet from asking for page -1.
    if (GetPageCount() > 0) {
        SetActivePage(GetPageCount() - 1);
        SetActivePage(0);
    }
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be set beforehand.
    placement.length = sizeof placement;
    if (GetWindowPlacement(&placement)) {
        // SW_HIDE keeps the window out of sight while its normal height shrinks by 10: a bottom
        // edge at 500 becomes 490. SetWindowShowState then decides whether it appears.
        placement.showCmd = SW_HIDE;
        placement.rcNormalPosition.bottom -= 10;
        SetWindowPlacement(&placement);
    }
    SetWindowShowState(show_at_start_ ? 1 : 0);
    timer_id_ = SetTimer(kPeriodicTimer, kPeriodicMilliseconds, nullptr);
    OnRefreshBssidList(0, 0);
    VnAppConfig* config = VnGetAppConfig();
    // Must be set before OfferClientSelection below, which compares it with 2.
    vendor_ = config != nullptr ? config->GetVendor() : 0;
    InitTray();
    OfferClientSelection(show_at_start_ ? 1 : 0);
    return result;
}

void VnAppPropSheet::SetWindowShowState(int show) {
    // Stored before ShowWindow, because showing calls OnWindowPosChanging at once, and that
    // handler strips the show flag while this member is 0. Set afterwards, the window would stay
    // hidden.
    window_shown_ = show;
    if (show != 0) {
        VnTraceLine(u"VnAppPropSheet::SetWindowShowState,  ShowMainWindow = true\n");
        EnableWindow(TRUE);
        ShowWindow(SW_SHOW);
    } else {
        EnableWindow(TRUE);
        ::SetActiveWindow(nullptr);
        VnTraceLine(u"VnAppPropSheet::SetWindowShowState,  ShowMainWindow = false\n");
        ShowWindow(SW_HIDE);
    }
}

void VnAppPropSheet::OnTrayLaunchApp() {
    VnTraceLine(u"VnAppPropSheet::OnTrayLaunchApp Launching VnApp\n");
    // Posted, so the window is brought up first and the list refresh follows from the message
    // loop.
    PostMessage(VN_WM_REFRESH_BSSID_LIST, 0, 0);
    SetWindowShowState(1);
    SetForegroundWindow();
    OfferClientSelection(1);
}

void VnAppPropSheet::OnTrayLaunchAppCommand() {
    OnTrayLaunchApp();
}

LRESULT VnAppPropSheet::OnLaunchApp(WPARAM /*wparam*/, LPARAM /*lparam*/) {
    // WakeWindow in a later instance of the program posts this message, so starting the program
    // again has the same effect as the tray command.
    OnTrayLaunchApp();
    return 0;
}

// The meaning of the result depends on ask. With 0 nothing is shown, and 1 only says that the
// vendor is 2; otherwise 1 says that the selection was shown. With vendor 2 and
// ShowFastSwitchDialog set to 0, ask 0 gives 1 but ask 1 gives 0. A missing key or value leaves
// the offer on.
int VnAppPropSheet::OfferClientSelection(int ask) {
    WgRegKey key;
    DWORD offer = 1;
    if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
        key.GetValue(u"ShowFastSwitchDialog", &offer);
    }
    if (ask == 0) {
        return vendor_ == 2 ? 1 : 0;
    }
    if (vendor_ == 2 && offer != 0) {
        ShowClientSelect(1);
        return 1;
    }
    return 0;
}

void VnAppPropSheet::RefreshActivePage() {
    ReactivateAfterZeroConfig();
    // The cast gives null for no active page or for one not derived from VnAppPropPage, and the
    // handle test skips a page whose window does not exist yet.
    if (auto* page = dynamic_cast<VnAppPropPage*>(GetActivePage());
        page != nullptr && page->m_hWnd != nullptr) {
        page->PeriodicRefresh();
    }
}

void VnAppPropSheet::OnMainExit() {
    // With the tray icon enabled, leaving the main window only hides it and the program keeps
    // running; OnExit is the command that ends it either way.
    if (tray_icon_enabled_ != 0) {
        SetWindowShowState(0);
    } else {
        PostMessage(WM_CLOSE);
    }
}

void VnAppPropSheet::OnClose() {
    // The handlers that post WM_CLOSE all arrive here, and the sheet's modal loop ends with
    // IDCANCEL.
    EndDialog(IDCANCEL);
}

void VnAppPropSheet::OnEndSession(BOOL ending) {
    Default();
    // Only an ending session ends the program; a cancelled one leaves it running.
    if (ending) {
        PostMessage(WM_CLOSE);
    }
}

BOOL VnAppPropSheet::OnQueryEndSession() {
    if (!CWnd::OnQueryEndSession()) {
        return FALSE;
    }
    PostMessage(WM_CLOSE);
    return TRUE;
}

void VnAppPropSheet::OnSysCommand(UINT id, LPARAM lparam) {
    // Windows uses the low four bits of a system command internally, so they are masked off before
    // comparing: 0xF063 & 0xFFF0 is 0xF060, which is SC_CLOSE. The close box thus follows the rule
    // of OnMainExit and may only hide the sheet.
    if ((id & 0xFFF0) == SC_CLOSE) {
        OnMainExit();
        return;
    }
    CWnd::OnSysCommand(id, lparam);
}

void VnAppPropSheet::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (CMenu* system = GetSystemMenu(FALSE); system != nullptr) {
        const bool minimized = type == SIZE_MINIMIZED;
        system->EnableMenuItem(SC_MINIMIZE, MF_BYCOMMAND | (minimized ? MF_GRAYED : MF_ENABLED));
        system->EnableMenuItem(SC_RESTORE, MF_BYCOMMAND | (minimized ? MF_ENABLED : MF_GRAYED));
    }
}

void VnAppPropSheet::OnNcPaint() {
    CWnd::OnNcPaint();
    VnTraceLine(u"VnAppPropSheet::OnNcPaint() \n");
    // A second guard behind OnWindowPosChanging: if the frame is painted although the sheet should
    // be hidden, it is hidden again.
    if (window_shown_ == 0) {
        ShowWindow(SW_HIDE);
        VnTraceLine(u"VnAppPropSheet::OnNcPaint, hiding the window\n");
    }
}

void VnAppPropSheet::OnWindowPosChanging(WINDOWPOS* position) {
    CWnd::OnWindowPosChanging(position);
    if (window_shown_ == 0 && position != nullptr) {
        // Dropping the flag stops other code, such as the dialog's own start-up, from showing the
        // sheet while window_shown_ is 0. The rest of the position change still takes effect.
        position->flags &= ~SWP_SHOWWINDOW;
    }
}

UINT VnAppPropSheet::OnPowerBroadcast(UINT event, LPARAM /*data*/) {
    VnAppConfig* config = VnGetAppConfig();
    WgAdapterMonitor* monitor = config != nullptr ? config->GetMonitor() : nullptr;
    // Event 4 pauses the adapter monitor and event 7 resumes it; other events change nothing, and
    // the answer is TRUE in every case.
    if (monitor != nullptr && event == 4) {
        monitor->PauseMonitoring();
    } else if (monitor != nullptr && event == 7) {
        monitor->ResumeMonitoring();
    }
    return TRUE;
}

LRESULT VnAppPropSheet::OnRefreshBssidList(WPARAM /*wparam*/, LPARAM /*lparam*/) {
    VnTraceLine(u"VnAppPropSheet::OnRefreshBssidList()\n");
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->RefreshBSSISList(config->GetAdapter()) ? 1 : 0;
}

LRESULT VnAppPropSheet::OnUpdatePage(WPARAM wparam, LPARAM /*lparam*/) {
    // Page activation posts 0 and gets just the refresh. With 1 the Zero Config fields are reset
    // first, so that ReactivateAfterZeroConfig, the first step of the refresh, already finds them
    // cleared.
    if (wparam == 1) {
        VnTraceLine(u"VnAppPropSheet::OnUpdatePage() - Zero Config will be checked again \n");
        zero_config_check_done_ = 0;
        tick_counter_ = 0;
    }
    RefreshActivePage();
    return 0;
}

LRESULT VnAppPropSheet::OnKRSucessBroadcast(WPARAM /*wparam*/, LPARAM /*lparam*/) {
    VnTraceLine(u"VnAppPropSheet::OnKRSucessBroadcast\n");
    if (VnApp* app = VnGetApp(); app != nullptr) {
        // A repeated broadcast copies nothing more, since the method returns early once the
        // registry value KRProfileCopied is 1.
        app->ActivateKRProfile();
    }
    return 0;
}

void VnAppPropSheet::OnExit() {
    // Open dialogs are cancelled by sent messages and the close is posted, so the dialogs have
    // been told to end before the sheet handles its own close.
    CancelOwnedWindows(m_hWnd);
    PostMessage(WM_CLOSE);
}

void VnAppPropSheet::OnReauthenticate() {
    VnAppConfig* config = VnGetAppConfig();
    CString name;
    if (config != nullptr && config->GetActiveProfileName(config->GetAdapter(), name)) {
        // Selects the profile that is already active again, by name and with mode 2; the manual
        // login below passes the profile itself with mode 1.
        config->SetActiveProfile(config->GetAdapter(), name, 2);
    }
}

void VnAppPropSheet::OnActionManualLeapLogin() {
    VnTraceLine(u"VnAppPropSheet::OnActionManualLeapLogin() Enter\n");
    VnAppConfig* config = VnGetAppConfig();
    WcProfile* profile = nullptr;
    if (config == nullptr || !config->GetActiveProfile(config->GetAdapter(), &profile)) {
        VnTraceLine(u"VnAppPropSheet::OnActionManualLeapLogin() Failed to get active profile\n");
        return;
    }
    if (config->SetActiveProfile(config->GetAdapter(), profile, 1)) {
        VnTraceLine(u"VnAppPropSheet::OnActionManualLeapLogin() SetActive ok\n");
    } else {
        VnTraceLine(u"VnAppPropSheet::OnActionManualLeapLogin() SetActive Failed\n");
    }
}

void VnAppPropSheet::OnRunDiagnostics() {
    VnApp* app = VnGetApp();
    if (app != nullptr) {
        // The path is quoted because a program folder can contain spaces, which would otherwise
        // split the command line.
        VnApp::StartProcess(
            KrlQuoteArgument((app->GetProgramFolder(false) + u"ruvuvoz.exe").str()));
    }
}

void VnAppPropSheet::OnShowConnectionStatus() {
    if (VnApp* app = VnGetApp(); app != nullptr) {
        app->ShowConnectionStatus();
    }
}

void VnAppPropSheet::OnAbout() {
    VnAboutDlg about(nullptr);
    about.DoModal();
}

void VnAppPropSheet::OnHelpContents() {
    if (VnApp* app = VnGetApp(); app != nullptr) {
        app->OpenManual(m_hWnd);
    }
}

BOOL VnAppPropSheet::OnHelpInfo(HELPINFO* info) {
    // For other context types hItemHandle is not a window handle, so the cast in the WinHelpW call
    // would not hold. Such requests are reported as handled without opening help.
    if (info == nullptr || info->iContextType != HELPINFO_WINDOW) {
        return TRUE;
    }
    DWORD context = 0x20090;
    const int index = GetActiveIndex();
    if (index == 1) {
        VnAppConfig* config = VnGetAppConfig();
        // Starts at 1, so a missing layer, a missing adapter or a query that leaves it unwritten
        // gives topic 0x20091. Only a reported 0 on page 1 gives 0x20095.
        int enabled = 1;
        if (config != nullptr && config->GetAdapter() != nullptr) {
            WgZeroConfig(u"WZCSVC").IsEnabled(config->GetAdapter(), &enabled);
        }
        context = enabled == 0 ? 0x20095 : 0x20091;
    } else if (index == 2) {
        context = 0x20091;
    }
    CWinApp* app = AfxGetApp();
    WinHelpW(static_cast<HWND>(info->hItemHandle),
             app != nullptr ? app->m_pszHelpFilePath : nullptr, HELP_CONTEXTPOPUP, context);
    return TRUE;
}

// The type decides how lparam is read: as a pointer to text in the first group, as a plain number
// in the second. Moving a type to the wrong group would dereference a number or print an address.
// A null pointer or an unlisted type, such as 2057, gives empty text, which OnAdapterStatusEvent
// does not append.
CString VnHistoryText(UINT type, LPARAM lparam) {
    switch (type) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
    case 2053:
    case 2054: {
        const auto* text = reinterpret_cast<const WCHAR*>(lparam);
        return text != nullptr ? CString(text) : CString();
    }
    case 2048:
    case 2049:
    case 2050:
    case 2051:
    case 2052:
    case 2055:
    case 2056:
    case 2058: {
        CString text;
        // The cast narrows lparam to the 32 bits that %x reads. Type 2048 with data 5 gives "
        // CCX_EVENT: TYPE = 0x800, DATA = 0x5".
        text.Format(u" CCX_EVENT: TYPE = 0x%x, DATA = 0x%x", type, static_cast<unsigned>(lparam));
        return text;
    }
    default:
        return {};
    }
}

void VnAppendEditLine(CEdit& edit, const CString& line) {
    const int length = edit.GetWindowTextLength();
    // An empty selection at the very end makes ReplaceSel insert instead of overwrite.
    edit.SetSel(length, length, TRUE);
    // The line break goes before the new line and only when there is text already, so "A" followed
    // by "B" gives "A\r\nB" with no blank line at either end.
    edit.ReplaceSel(length > 0 ? CString(u"\r\n") + line : line);
    // The edit control stops at its last line, so an oversized count scrolls to the end whatever
    // the length.
    edit.LineScroll(0x7FFFFFFF);
}

LRESULT VnAppPropSheet::OnAdapterStatusEvent(WPARAM type, LPARAM lparam) {
    // While a target window exists it takes the event alone and the history page gets no line. The
    // event is sent, not posted, so a text pointer in lparam is used before this handler returns
    // to its caller.
    if (event_target_ != nullptr && event_target_->m_hWnd != nullptr) {
        event_target_->SendMessage(kAdapterStatusEvent, type, lparam);
        return 0;
    }
    const CString text = VnHistoryText(static_cast<UINT>(type), lparam);
    if (history_ != nullptr && !text.IsEmpty()) {
        history_->AppendHistoryLine(text);
    }
    return 0;
}
