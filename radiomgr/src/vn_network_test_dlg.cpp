// VnNetworkTestDlg and its waiting dialog.
#include "vn_network_test_dlg.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "network_test_ids.h"
#include "vn_app_config.h"
#include "vn_client_software.h"
#include "vn_dialog_support.h"
#include "win32/module.h"
#include "win32/text.h"
#include "window/file_dialog.h"

namespace {

// Obtained by a call at run time, so it cannot be a constexpr; the message map below refers to it.
const UINT kAdapterStatusEvent = VnAdapterStatusEventMessage();

// A COLORREF keeps red in the low byte and blue in the third, so 0xFF0000 is blue.
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr size_t kNoteWidth = 80;
// The bit that marks the events handled by OnCcxEvent: 2048 is the bit alone, and 2049 to 2058 are
// the bit plus 1 to 10.
constexpr uint32_t kCcxEvent = 0x800;
constexpr LPARAM kTestComplete = 2057;

// Pairs of control id and string id, ended by a pair of zeros; the caption has an id of its own.
constexpr VnTextTableEntry kTexts[] = {
    {kVnTextTableCaption, IDS_TEST_CAPTION},
    {IDC_TEST_RESULTS_GROUP, 2522},
    {IDC_TEST_SAVE_REPORT, 2524},
    {IDC_TEST_CLOSE, 2525},
    {IDC_TEST_PROFILE_LABEL, 2203},
    {0, 0},
};
constexpr VnTextTableEntry kWaitTexts[] = {
    {kVnTextTableCaption, IDS_TEST_TITLE}, {IDC_TEST_WAIT_TEXT, 2634}, {IDCANCEL, 2}, {0, 0}};

// Pairs of control id and help id, ended by a pair of zeros; a label shares the help of its
// control.
constexpr DWORD kHelp[] = {
    IDC_TEST_RESULTS_GROUP,
    0x608AB,
    IDC_TEST_RESULTS,
    0x608AB,
    IDC_TEST_START_STOP,
    0x608AC,
    IDC_TEST_SAVE_REPORT,
    0x608AD,
    IDC_TEST_PROFILES,
    0x608AA,
    IDC_TEST_PROFILE_LABEL,
    0x608AA,
    IDC_TEST_CLOSE,
    0x608AE,
    0,
    0,
};

// The message texts of a message-display request, by its value.
constexpr UINT kMessages[] = {2629, 2551, 2552, 2553, 2554, 2555, 2556, 2557, 2558,
                              2559, 2560, 2606, 2607, 2608, 2609, 2610, 2611, 2612,
                              2613, 2614, 2615, 2616, 2617, 2618, 2619, 2620, 2621,
                              2622, 2623, 2624, 2625, 2626, 2627, 2628};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Whether `text` holds the status text `pattern` with any name in its "%s".
bool MatchesStatus(const CString& text, UINT pattern_id) {
    const std::u16string pattern = LoadText(pattern_id).str();
    // The position of "%s" is also the length of the text before it, so start + insert below is
    // where that part ends. For a pattern "A %s B" it is 2, and " B" is searched for from there
    // on. A pattern without "%s" matches nothing.
    const size_t insert = pattern.find(u"%s");
    if (pattern.empty() || insert == std::u16string::npos) {
        return false;
    }
    const std::u16string& units = text.str();
    const size_t start = units.find(pattern.substr(0, insert));
    return start != std::u16string::npos &&
           units.find(pattern.substr(insert + 2), start + insert) != std::u16string::npos;
}

}  // namespace

VnNetworkTestProgressDlg::VnNetworkTestProgressDlg(CWnd* parent)
    : CDialog(IDD_NETWORK_TEST_WAIT, parent) {}

BOOL VnNetworkTestProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    VnSetDialogItemTexts(this, kWaitTexts);
    return TRUE;
}

BEGIN_MESSAGE_MAP(VnNetworkTestDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_HELPINFO()
ON_BN_CLICKED(IDC_TEST_START_STOP, &VnNetworkTestDlg::OnStartStop)
ON_BN_CLICKED(IDC_TEST_SAVE_REPORT, &VnNetworkTestDlg::OnSaveReport)
ON_BN_CLICKED(IDC_TEST_CLOSE, &VnNetworkTestDlg::OnCloseButton)
ON_CBN_SELCHANGE(IDC_TEST_PROFILES, &VnNetworkTestDlg::OnProfileChange)
ON_REGISTERED_MESSAGE(kAdapterStatusEvent, &VnNetworkTestDlg::OnAdapterStatusEvent)
END_MESSAGE_MAP()

VnNetworkTestDlg::VnNetworkTestDlg(Clientcore* client, WcAdapter* adapter, CWnd* parent)
    : CDialog(IDD_NETWORK_TEST, parent), client_(client), adapter_(adapter) {}

VnNetworkTestDlg::~VnNetworkTestDlg() {
    ReleaseDiagnostics();
}

void VnNetworkTestDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_TEST_RESULTS, results_);
    DDX_Control(exchange, IDC_TEST_PROFILES, profiles_);
}

BOOL VnNetworkTestDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    VnSetDialogItemTexts(this, kTexts);
    SetIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_APPLICATION_SMALL)), FALSE);
    // The dialog object can be shown more than once, so whatever an earlier showing left is
    // dropped and the flags below start afresh.
    ReleaseDiagnostics();
    if (WcUtility* utility = client_ != nullptr ? client_->GetUtility(0) : nullptr) {
        utility->CreateDiagnostics(&diagnostics_);
    }
    mode_active_ = waiting_ = connected_ = waiting_shown_ = question_open_ = false;
    profile_name_.Empty();
    ssid_.Empty();
    // No test runs yet and nothing has to settle, so the reload happens at once and fills the list
    // and the log.
    ReloadDiagnostics(false, false);
    return TRUE;
}

// The pointer is cleared as well, so a second call does nothing and the null checks elsewhere
// hold.
void VnNetworkTestDlg::ReleaseDiagnostics() {
    if (diagnostics_ != nullptr) {
        diagnostics_->Release();
        diagnostics_ = nullptr;
    }
}

void VnNetworkTestDlg::SwitchChannel(bool on, const CString& profile) {
    if (adapter_ != nullptr) {
        adapter_->SetDiagnosticChannel(on ? 1 : 0, profile.str(), kChannelSeconds);
    }
}

// Ends a running test when asked to, then reloads either at once or after a pause.
void VnNetworkTestDlg::ReloadDiagnostics(bool stop, bool pause) {
    CWaitCursor wait;
    if (stop && mode_active_) {
        StartStopTest();
        // StartStopTest has just set this to wait for a disconnect text; it is cleared so that no
        // later event is taken for that answer.
        waiting_ = false;
    }
    if (pause) {
        // Setting a running timer again restarts it, so a burst of adapter events leads to one
        // reload after the last of them.
        SetTimer(kReloadTimer, kReloadPauseMs, nullptr);
        return;
    }
    FinishReload();
}

// Rebuilds everything that depends on the adapter: the diagnostics object, the profile list, the
// selection, the buttons and the details. Reached directly or from the reload timer.
void VnNetworkTestDlg::FinishReload() {
    CWaitCursor wait;
    WcUtility* utility = client_ != nullptr ? client_->GetUtility(0) : nullptr;
    WcAdapterManager* adapters = client_ != nullptr ? client_->GetAdapterManager(0) : nullptr;
    int count = 0;
    if (adapters != nullptr) {
        adapters->GetAdapterCount(&count);
    }
    // The calls below store a new object in the same pointer, so the old one is released first.
    ReleaseDiagnostics();
    usable_ = false;
    if (utility != nullptr && count >= 1 && adapter_ != nullptr) {
        usable_ = utility->OpenDiagnostics(adapter_, client_->GetProfileManager(0),
                                           &diagnostics_) == WC_STATUS_SUCCESS;
    }
    // Without a usable adapter a plain diagnostics object takes its place, so the questions of
    // ShowClientDetails can still be put. usable_ stays false and keeps the list and the start
    // button disabled.
    if (!usable_ && utility != nullptr) {
        ReleaseDiagnostics();
        utility->CreateDiagnostics(&diagnostics_);
    }

    profiles_.ResetContent();
    WcDiagnosticProfile* entry = nullptr;
    for (WcStatus status = diagnostics_ != nullptr ? diagnostics_->GetFirstProfile(&entry)
                                                   : WC_STATUS_NO_MORE_ITEMS;
         status == WC_STATUS_SUCCESS && entry != nullptr;
         status = diagnostics_->GetNextProfile(&entry)) {
        std::u16string name;
        if (entry->GetName(&name) == WC_STATUS_SUCCESS) {
            profiles_.AddString(name.c_str());
        }
    }
    std::u16string active;
    WcAdapterConfig* config = nullptr;
    if (adapter_ != nullptr && adapter_->GetAdapterConfig(&config, 0) == WC_STATUS_SUCCESS &&
        config->GetActiveProfileName(&active) == WC_STATUS_SUCCESS && !active.empty()) {
        // The search starts from the top; a name that is not in the list gives -1, which clears
        // the selection.
        profiles_.SetCurSel(profiles_.FindStringExact(-1, active.c_str()));
    } else {
        profiles_.SetCurSel(-1);
    }
    // The buttons depend on the selection and on usable_, so they are updated once both are
    // settled.
    TakeSelectedProfile();
    UpdateButtons();
    ShowClientDetails();
}

void VnNetworkTestDlg::TakeSelectedProfile() {
    const int index = profiles_.GetCurSel();
    WcDiagnosticProfile* entry = nullptr;
    if (index < 0 || diagnostics_ == nullptr ||
        diagnostics_->GetProfileAt(index, &entry) != WC_STATUS_SUCCESS || entry == nullptr) {
        // With nothing selected, the SSID and profile name taken earlier stay as they are.
        return;
    }
    std::u16string ssid;
    entry->GetSsid(&ssid);
    ssid_ = ssid;
    profiles_.GetLBText(index, profile_name_);
}

void VnNetworkTestDlg::UpdateButtons() {
    GetDlgItem(IDC_TEST_START_STOP)
        ->SetWindowText(LoadText(mode_active_ ? IDS_STOP_TEST : IDS_START_TEST));
    // The list is locked while the mode is on, so the profile cannot change under a running test.
    profiles_.EnableWindow(!mode_active_ && usable_);
    GetDlgItem(IDC_TEST_START_STOP)->EnableWindow(profiles_.GetCurSel() >= 0 && usable_);
}

void VnNetworkTestDlg::Line(UINT string_id, COLORREF colour, const CString& tail) {
    const CString text = LoadText(string_id) + tail;
    // 0 stands for the list's normal colour, so black cannot be asked for as a colour.
    if (colour == 0) {
        results_.AddLine(text);
    } else {
        results_.AddColoredLine(text, colour);
    }
}

void VnNetworkTestDlg::Separator() {
    Line(IDS_SEPARATOR, 0);
}

void VnNetworkTestDlg::ShowClientDetails() {
    // Clears the whole log, so a reload also removes the lines of an earlier test.
    results_.ResetLines();
    results_.AddLine(u"");
    Line(IDS_CLIENT_DETAILS, 0);
    Separator();
    // Puts one yes-or-no question to the diagnostics object. No object, a failed query and a value
    // of 0 all count as no.
    auto ask = [&](WcStatus (WcDiagnostics::*query)(int*)) {
        int value = 0;
        return diagnostics_ != nullptr && (diagnostics_->*query)(&value) == WC_STATUS_SUCCESS &&
               value != 0;
    };
    const bool capable = ask(&WcDiagnostics::IsClientCapable);
    Line(IDS_CLIENT_CAPABLE, kBlue, LoadText(capable ? IDS_YES : IDS_NO));
    const bool available = ask(&WcDiagnostics::IsAdapterAvailable);
    Line(IDS_ADAPTER_AVAILABLE, kBlue, LoadText(available ? IDS_YES : IDS_NO));
    // Asked only when an adapter is available; the status line has a third wording for the case
    // without one.
    const bool enabled = available && ask(&WcDiagnostics::IsAdapterEnabled);
    Line(!available ? IDS_ADAPTER_STATUS_NA
         : enabled  ? IDS_ADAPTER_ENABLED
                    : IDS_ADAPTER_DISABLED,
         kBlue);
    const bool driver_capable = available && ask(&WcDiagnostics::IsDriverCapable);
    Line(IDS_DRIVER_CAPABLE, kBlue,
         LoadText(!available       ? IDS_NA
                  : driver_capable ? IDS_YES
                                   : IDS_NO));
    const bool controlled = ask(&WcDiagnostics::IsClientControlled);
    if (controlled) {
        // The profile count has the same signature as the questions, so any count other than 0
        // reads as yes.
        const bool profiles =
            available && enabled && driver_capable && ask(&WcDiagnostics::GetProfileCount);
        Line(IDS_PROFILES_AVAILABLE, kBlue,
             available && enabled && driver_capable ? LoadText(profiles ? IDS_YES : IDS_NO)
                                                    : LoadText(IDS_NA));
    }
    Separator();
    results_.AddLine(u"");
    // The first hindrance decides the note: another client in control comes before a client that
    // is not capable, and the start hint appears only when neither applies.
    const CString note = LoadText(!controlled ? IDS_NOTE_OTHER_CLIENT
                                  : !capable  ? IDS_NOTE_NOT_SUPPORTED
                                              : IDS_NOTE_START);
    if (static_cast<size_t>(note.GetLength()) >= kNoteWidth) {
        // Two lines: the first ends before the last blank of its first 80 characters.
        const size_t blank = note.str().rfind(u' ', kNoteWidth - 1);
        // A blank at index 74 puts 74 characters on the first line and leaves the blank at the
        // head of the second. With no blank in reach the cut is 0, so the first line is empty and
        // the second holds the whole note.
        const int cut = blank == std::u16string::npos ? 0 : static_cast<int>(blank);
        results_.AddColoredLine(note.Left(cut), kRed);
        results_.AddColoredLine(note.Mid(cut), kRed);
    } else {
        results_.AddColoredLine(note, kRed);
    }
    Separator();
}

void VnNetworkTestDlg::OnStartStop() {
    StartStopTest();
}

// Toggles the diagnostic mode, so a caller that means to stop must check mode_active_ first. Only
// starting can be refused, by another active client or by the user's answer; stopping goes
// straight through.
void VnNetworkTestDlg::StartStopTest() {
    if (ssid_.IsEmpty()) {
        // Used when no profile has supplied an SSID, so the connecting and disconnecting lines
        // have a name to show.
        ssid_ = u"diagSSID";
    }
    if (!mode_active_) {
        if (VnActiveClientSoftware() != kVnClientThisUtility) {
            MessageBox(LoadText(IDS_NOTE_OTHER_CLIENT), nullptr, MB_OK);
            return;
        }
        const CString caption = LoadText(IDS_TEST_TITLE);
        if (MessageBox(LoadText(IDS_CONFIRM_START), caption, MB_YESNO | MB_ICONWARNING) != IDYES) {
            return;
        }
        connected_ = false;
        waiting_shown_ = false;
        // Started with the mode but not killed on stopping: OnTimer ends it at its next tick, when
        // it finds the mode off.
        timer_ = SetTimer(kTimer, kWaitMs, nullptr);
    }
    mode_active_ = !mode_active_;
    // Uses the mode just toggled, so the same call opens the channel on a start and closes it on a
    // stop.
    SwitchChannel(mode_active_, profile_name_);
    UpdateButtons();
    ShowModeChange();
    // From here on, the association events are searched for the text that confirms the change.
    waiting_ = true;
}

void VnNetworkTestDlg::ShowModeChange() {
    results_.AddLine(u"");
    CString line;
    if (mode_active_) {
        Line(IDS_STARTING_MODE, 0);
        line.Format(LoadText(IDS_CONNECTING_TO), ssid_.str().c_str());
        results_.AddLine(line);
        Line(IDS_REQUEST_REASON, 0, LoadText(IDS_USER_REQUEST));
    } else {
        Line(IDS_STOPPING_MODE, 0);
        line.Format(LoadText(IDS_DISCONNECTING_FROM), ssid_.str().c_str());
        results_.AddLine(line);
    }
}

void VnNetworkTestDlg::OnProfileChange() {
    const int index = profiles_.GetCurSel();
    WcDiagnosticProfile* entry = nullptr;
    if (index >= 0 && diagnostics_ != nullptr &&
        diagnostics_->GetProfileAt(index, &entry) == WC_STATUS_SUCCESS && entry != nullptr) {
        std::u16string ssid;
        entry->GetSsid(&ssid);
        ssid_ = ssid;
        profiles_.GetLBText(index, profile_name_);
    }
    // Choosing a profile can enable the start button, which needs a selection.
    UpdateButtons();
}

void VnNetworkTestDlg::OnTimer(UINT_PTR id) {
    // The reload pause is a single shot, so the timer is killed before the work begins.
    if (id == kReloadTimer) {
        KillTimer(kReloadTimer);
        FinishReload();
        return;
    }
    if (id != kTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Waiting is over when the adapter is unusable, the connection stands or the mode has ended.
    // Closing with IDOK keeps the handler that opened the waiting dialog from treating this as the
    // user's cancel.
    if (!usable_ || connected_ || !mode_active_) {
        KillTimer(kTimer);
        timer_ = 0;
        if (waiting_shown_ && waiting_dialog_ != nullptr) {
            waiting_dialog_->EndDialog(IDOK);
        }
        waiting_shown_ = false;
        return;
    }
    // The timer keeps ticking under a modal dialog; this allows one waiting dialog at a time and
    // none on top of the leave question.
    if (waiting_shown_ || question_open_) {
        return;
    }
    // The same timer id replaces the first delay with the interval at which the end of waiting is
    // checked.
    timer_ = SetTimer(kTimer, kWaitingMs, nullptr);
    waiting_shown_ = true;
    VnNetworkTestProgressDlg waiting(this);
    // DoModal runs a message loop of its own, in which later ticks enter this handler again and
    // close the dialog through this pointer. It points to a local, so it is cleared as soon as
    // DoModal returns.
    waiting_dialog_ = &waiting;
    const INT_PTR result = waiting.DoModal();
    waiting_dialog_ = nullptr;
    if (result == IDCANCEL) {
        waiting_shown_ = false;
        // An event handled while the dialog was open may already have ended the mode; toggling it
        // then would start a new test.
        if (mode_active_) {
            CWaitCursor wait;
            StartStopTest();
        }
    }
}

// For the two status types the value is a pointer to a text; for the other events its meaning
// depends on the type.
LRESULT VnNetworkTestDlg::OnAdapterStatusEvent(WPARAM type, LPARAM value) {
    if (m_hWnd == nullptr) {
        return 0;
    }
    if (type == WC_EVENT_ADAPTER_STATUS) {
        const CString text(reinterpret_cast<const WCHAR*>(value));
        const bool gone = MatchesStatus(text, IDS_STATUS_ADAPTER_REMOVED) ||
                          MatchesStatus(text, IDS_STATUS_ADAPTER_DISABLED);
        // Each adapter status text causes a reload after the pause, but only a removed or disabled
        // adapter ends the test.
        ReloadDiagnostics(gone, true);
    } else if (type == WC_EVENT_ASSOCIATE_STATUS && waiting_) {
        const CString text(reinterpret_cast<const WCHAR*>(value));
        // Only the text that fits the latest change ends the waiting: disconnected after a stop,
        // connected after a start. Other texts are passed over and the waiting goes on.
        if (!mode_active_ && text.Find(LoadText(IDS_STATUS_DISCONNECTED)) >= 0) {
            Line(IDS_NOT_CONNECTED, kRed);
            waiting_ = false;
            connected_ = false;
        } else if (mode_active_ && text.Find(LoadText(IDS_STATUS_CONNECTED)) >= 0) {
            Line(IDS_CONNECTED, kGreen);
            waiting_ = false;
            // The next timer tick sees this and closes the waiting dialog.
            connected_ = true;
        }
    } else if ((type & kCcxEvent) != 0) {
        OnCcxEvent(static_cast<uint32_t>(type), value);
    }
    return 0;
}

void VnNetworkTestDlg::OnCcxEvent(uint32_t type, LPARAM value) {
    switch (type) {
    case 2050:
        Separator();
        Line(IDS_EVENT_MESSAGE_DISPLAY, kBlue);
        test_running_ = true;
        break;
    case 2049: {
        // The value is an index into the message table: 0 gives 2629, 33 gives 2628, and anything
        // outside 0 to 33 shows the unknown text.
        const UINT text = value >= 0 && static_cast<size_t>(value) < std::size(kMessages)
                              ? kMessages[value]
                              : IDS_UNKNOWN;
        const CString line = LoadText(IDS_MESSAGE) + LoadText(text);
        results_.AddColoredLine(line, kBlue);
        MessageBox(line, LoadText(IDS_EVENT_MESSAGE_DISPLAY), MB_OK);
        break;
    }
    case 2051: {
        Separator();
        Line(IDS_EVENT_ABORT, kBlue);
        const UINT reason = value == 0   ? IDS_RESERVED
                            : value == 1 ? IDS_ABORT_TIMEOUT
                            : value == 2 ? IDS_ABORT_CANCELLED
                                         : 0;
        // A reason other than 0, 1 or 2 leaves the line without a tail.
        Line(IDS_ABORT_REASON, kBlue, reason != 0 ? LoadText(reason) : CString());
        break;
    }
    case 2052:
        Separator();
        Line(IDS_EVENT_IP_TEST, kBlue);
        if (value >= 1 && value <= 4) {
            // Relies on four consecutive string ids: value 1 takes the DHCP text itself and value
            // 4 the one three ids further.
            Line(IDS_TEST_TYPE_DHCP + static_cast<UINT>(value - 1), kBlue);
        } else {
            results_.AddLine(u"");
        }
        Line(IDS_TEST_DETAILS, kBlue, LoadText(IDS_NONE));
        test_running_ = true;
        break;
    case 2053:
    case 2054: {
        Separator();
        Line(type == 2053 ? IDS_EVENT_ASSOCIATION_TEST : IDS_EVENT_8021X_TEST, kBlue);
        // For these two types the value points to the SSID text; an empty one is shown as "none".
        const CString ssid(reinterpret_cast<const WCHAR*>(value));
        Line(IDS_SSID, kBlue, ssid.IsEmpty() ? LoadText(IDS_NONE) : ssid);
        test_running_ = true;
        break;
    }
    case 2055:
        Line(IDS_EVENT_REASSOCIATE, kBlue);
        break;
    case 2056: {
        Separator();
        Line(IDS_EVENT_REDIRECT, kBlue);
        CString line;
        line.Format(LoadText(IDS_REDIRECTING), static_cast<int>(value));
        results_.AddColoredLine(line, kBlue);
        // A redirect ends the mode; the check keeps the toggle from starting one that is off.
        if (mode_active_) {
            CWaitCursor wait;
            StartStopTest();
        }
        break;
    }
    case 2058:
        if (value == 17 || value == 12) {
            const CString text = LoadText(value == 17 ? IDS_AP_FULL : IDS_ADMIN_DISABLED);
            results_.AddColoredLine(text, kBlue);
            MessageBox(text, LoadText(IDS_TEST_TITLE) + u"-" + LoadText(IDS_NOT_CONNECTED), MB_OK);
        }
        break;
    case 2048:
        // Completion is logged only after an event that announced a test, and the flag is then
        // cleared, so a repeated completion adds no second line.
        if (value == kTestComplete && test_running_) {
            Line(IDS_TEST_COMPLETE, kBlue);
            test_running_ = false;
        }
        break;
    default:
        break;
    }
}

bool VnNetworkTestDlg::ConfirmLeaveDiagnosticMode() {
    if (!mode_active_) {
        return true;
    }
    // Keeps OnTimer from opening the waiting dialog over the question.
    question_open_ = true;
    const bool yes = MessageBox(LoadText(IDS_CONFIRM_DISCONNECT), nullptr, MB_YESNO) == IDYES;
    question_open_ = false;
    // Events are still handled while the question is open and may have ended the mode, hence the
    // second check. Only the channel is switched, as the dialog closes next and needs no new log
    // lines or buttons.
    if (yes && mode_active_) {
        SwitchChannel(false, CString());
    }
    return yes;
}

// Enter never ends the test; Esc, the close box and Close ask first when the mode is on.
void VnNetworkTestDlg::OnOK() {}

void VnNetworkTestDlg::OnCancel() {
    if (ConfirmLeaveDiagnosticMode()) {
        EndDialog(IDCANCEL);
    }
}

void VnNetworkTestDlg::OnClose() {
    OnCancel();
}

void VnNetworkTestDlg::OnCloseButton() {
    // Posted, so the click handler returns before the window closes; the message then takes the
    // same path as the close box.
    PostMessage(WM_CLOSE);
}

CString VnNetworkTestDlg::DefaultReportPath() {
    WCHAR program[1024] = {};
    GetModuleFileNameW(nullptr, program, 1024);
    std::u16string folder = program;
    const size_t slash = folder.find_last_of(u"/\\");
    // Cuts at the last slash of either kind: "C:\a\b.exe" gives "C:\a/DiagReport.txt". Without a
    // slash, or when the path could not be read, the current folder is used.
    folder = slash == std::u16string::npos ? u"." : folder.substr(0, slash);
    return CString(folder + u"/DiagReport.txt");
}

void VnNetworkTestDlg::OnSaveReport() {
    // The report is a new file or replaces one (after asking): its folder must exist, the file
    // need not.
    CFileDialog dialog(FALSE, u"*.txt", DefaultReportPath(),
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                       u"Reports (*.txt)|*.txt||", this);
    const CString title = LoadText(IDS_SAVE_REPORT_TITLE);
    // The structure holds only a pointer, so the title must live until DoModal has returned.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    const std::string path = Utf16ToUtf8(dialog.GetPathName().str());
    // Binary mode writes the "\r\n" below unchanged on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    auto report_error = [&] {
        MessageBox(FormatWide(u"%s: %hs", dialog.GetPathName().str().c_str(), std::strerror(errno))
                       .c_str(),
                   nullptr, MB_OK | MB_ICONWARNING);
    };
    if (!file) {
        report_error();
        return;
    }
    for (int i = 0; i < results_.GetCount(); ++i) {
        CString line;
        results_.GetText(i, line);
        file << Utf16ToAnsi(line.str()) << "\r\n";
        // Flushing after each line brings a write error up at the line that caused it.
        file.flush();
        if (!file) {
            report_error();
            // Clears the error state so that the next line is tried too; each line that fails
            // gives its own message.
            file.clear();
        }
    }
}

void VnNetworkTestDlg::OnDestroy() {
    if (timer_ != 0) {
        KillTimer(kTimer);
        timer_ = 0;
    }
    // A reload still pending would work on controls that are being destroyed. Killing a timer that
    // is not running does nothing, so no flag is needed.
    KillTimer(kReloadTimer);
    CDialog::OnDestroy();
}

BOOL VnNetworkTestDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
