/*
 * Starts the utility, runs its main sheet and takes everything down again. InitInstance works in a
 * fixed order: tracing, the two outside libraries, the language library, the client-library layer,
 * the single-instance claim, and then the sheet, whose modal run is the program's loop. A step
 * that fails returns FALSE and leaves what was already made to ExitInstance, which releases it in
 * an order that respects who uses whom. The Connection Status window is made on first use and
 * reads its objects through the same layer.
 */
#include "vn_app.h"

#include <clocale>

#include "app_ids.h"
#include "vn_app_prop_sheet.h"
#include "vn_client_status_host.h"
#include "vn_command_line_info.h"
#include "vn_connection_status_dlg.h"
#include "win32/handles.h"
#include "win32/module.h"
#include "win32/process.h"
#include "win32/text.h"

VnApp* VnGetApp() {
    return dynamic_cast<VnApp*>(AfxGetApp());
}

VnAppConfig* VnGetAppConfig() {
    VnApp* app = VnGetApp();
    return app != nullptr ? app->GetConfig() : nullptr;
}

VnApp::VnApp(VnAppLibraries libraries) : libraries_(std::move(libraries)) {}

VnApp::~VnApp() {
    // Covers an object destroyed without a normal exit. After a normal one the members are already
    // null, so nothing is released twice.
    ExitInstance();
}

void VnApp::ReadDebugMode(DWORD& mode) {
    // Both outputs are off while the key is read. A mode of 1 then turns on the first and 2 the
    // second; another value, or a missing key, leaves both off.
    VnSetTraceOutputs(false, false);
    mode = 0;
    WgRegKey key;
    if (key.OpenKey(HKEY_LOCAL_MACHINE, kVnSettingsKey)) {
        key.GetValue(u"DebugMode", &mode);
        key.CloseKey();
    }
    VnSetTraceOutputs(mode == 1, mode == 2);
}

BOOL VnApp::InitInstance() {
    AfxEnableControlContainer();
    // The help file in the program's folder, named after the program.
    WCHAR program[4096] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, 4096);
    // A length equal to the buffer size means the path was cut off, so no help file is set. If
    // there is no separator, slash + 1 wraps to 0 and the whole path is taken as the name.
    if (length > 0 && length < 4096) {
        const std::u16string path(program, length);
        const size_t slash = path.find_last_of(u"/\\");
        SetHelpFile((GetProgramFolder(false).str() + path.substr(slash + 1) + u".hlp").c_str());
    }
    DWORD debug_mode = 0;
    ReadDebugMode(debug_mode);
    VnTraceLine(u"VnApp::InitInstance()\n");
    // The mark is written just when the user's key is first created; an existing key is left as it
    // is.
    if (!WgRegKey::KeyFound(HKEY_CURRENT_USER, g_szSWRegPath)) {
        WgRegKey key;
        if (key.CreateKey(HKEY_CURRENT_USER, g_szSWRegPath)) {
            key.SetValue(u"InitTqz", DWORD{1});
        }
    }

    clientcore_ = libraries_.load_clientcore(WC_API_VERSION, nullptr);
    if (clientcore_ == nullptr) {
        VnTraceLine(u"VnApp::InitInstance() Load clientcore failed\n");
        return FALSE;
    }
    if (clientcore_->GetApiVersion() < 2) {
        VnTraceLine(u"VnApp::InitInstance() Invalid clientcore version\n");
        return FALSE;
    }
    guicore_ = libraries_.load_guicore(0);
    if (guicore_ == nullptr) {
        VnTraceLine(u"VnApp::InitInstance() Load guicore failed\n");
        return FALSE;
    }
    guicore_->Initialize();
    if (WcTrace* trace = clientcore_->GetTrace(); trace != nullptr) {
        trace->SetTraceMode(debug_mode, VnTraceFilePath());
    }

    VnCommandLineInfo command_line;
    ParseCommandLine(command_line);
    // Must come before the title is loaded, because it makes the language library the source of
    // the program's strings.
    if (!LoadResourceDll()) {
        VnTraceLine(u"VnApp::InitInstance() Failed to Load resource DLL\n");
        return FALSE;
    }
    app_title_.LoadString(IDS_APPLICATION_TITLE);
    SetAppName(app_title_);
    if (!InitClientLibrary()) {
        VnTraceLine(u"VnApp::InitInstance() Failed to Initialize API\n");
        return FALSE;
    }

    CString value;
    show_at_start_ = !command_line.Lookup(u"NOGUI", value);
    if (!show_at_start_) {
        VnTraceLine(u"VnApp::InitInstance() GUI disabled by parameter passed\n");
        WgRegKey key;
        DWORD show_tray = 0;
        // ShowTray becomes 1 just when it cannot be read, so a value already stored, even 0, is
        // kept.
        if (key.OpenKey(HKEY_LOCAL_MACHINE, kVnSettingsKey) &&
            !key.GetValue(u"ShowTray", &show_tray)) {
            key.SetValue(u"ShowTray", DWORD{1});
        }
    }
    // Needs the layer made by InitClientLibrary. The policy hides the window even when the command
    // line did not ask for that.
    if (config_->GetPolicy(VN_POLICY_LIMIT_TRAY_FUNCTIONALITIES) != 0) {
        VnTraceLine(u"VnApp::InitInstance() GUI disabled from GetInstallOption()\n");
        show_at_start_ = false;
    }

    if (!ClaimSingleInstance()) {
        VnTraceLine(u"VnApp::InitInstance() VnApp instance already running\n");
        // A second start that would have shown its window wakes the running instance instead; one
        // with the window turned off ends quietly.
        if (show_at_start_) {
            VnTraceLine(u"VnApp::InitInstance() Finding existing VnApp instance\n");
            WakeRunningInstance();
        }
        return FALSE;
    }
    ActivateKRProfile();

    VnAppPropSheet sheet(IDS_SHEET_CAPTION, nullptr, 0);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.SetShowAtStart(show_at_start_);
    // The sheet is a local, so the pointer is set for the modal run and cleared before the sheet
    // goes out of scope.
    m_pMainWnd = &sheet;
    sheet.DoModal();
    m_pMainWnd = nullptr;
    return TRUE;
}

int VnApp::ExitInstance() {
    // The order matters: the window refers to the status host, the host's callback reads config_,
    // and config_ was built on clientcore_. Each is released before what it depends on.
    CloseConnectionStatus();
    connection_status_.reset();
    status_host_.reset();
    if (language_library_ != nullptr) {
        // The resource handle is withdrawn before the library is freed, so that no later string
        // load goes to an unloaded module. A handle set to another module is left alone.
        if (AfxGetResourceHandle() == language_library_) {
            AfxSetResourceHandle(nullptr);
        }
        FreeLibrary(language_library_);
        language_library_ = nullptr;
    }
    config_.reset();
    if (guicore_ != nullptr) {
        guicore_->Release();
        guicore_ = nullptr;
    }
    if (clientcore_ != nullptr) {
        clientcore_->Release();
        clientcore_ = nullptr;
    }
    if (instance_event_ != nullptr) {
        CloseHandle(instance_event_);
        instance_event_ = nullptr;
    }
    return CWinApp::ExitInstance();
}

CString VnApp::GetProgramFolder(bool trim) const {
    std::u16string folder = libraries_.program_folder;
    // A folder given in libraries_ wins over the program file's own. For a program at
    // /opt/app/prog the result is /opt/app with trim and /opt/app/ without. A path that was cut
    // off or has no separator gives an empty folder.
    if (folder.empty()) {
        WCHAR path[4096] = {};
        const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
        folder.assign(path, length < 4096 ? length : 0);
        const size_t slash = folder.find_last_of(u"/\\");
        folder = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
    }
    while (trim && !folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) {
        folder.pop_back();
    }
    if (!trim && !folder.empty() && folder.back() != u'/' && folder.back() != u'\\') {
        folder += u'/';
    }
    return folder;
}

void VnApp::OpenManual(HWND owner) const {
    const CString manual = GetProgramFolder(false) + u"manual/index.htm";
    ShellExecuteW(owner, u"open", manual, nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL VnApp::LoadResourceDll() {
    const uint16_t language = WgHelper::DetectLanguage();
    const CString folder = GetProgramFolder(true);
    std::setlocale(LC_ALL, "");
    WCHAR name[64] = {};
    // The base name comes from the program's own resources, since the language library is not
    // loaded yet. The library for the detected language is tried first, then the plain one in the
    // program's folder.
    LoadStringW(AfxGetInstanceHandle(), IDS_LANGUAGE_LIBRARY, name, 64);
    const std::u16string base = name;
    if (!base.empty()) {
        language_library_ =
            WgHelper::LoadLocaleDependentDll(language, base + u".dll", folder.str());
        if (language_library_ == nullptr) {
            language_library_ = LoadLibraryW((folder + u"/" + base + u".dll").str().c_str());
        }
    }
    if (language_library_ == nullptr) {
        // The resource handle has not been switched at this point, so the message does not depend
        // on the library that failed to load.
        CString text;
        text.LoadString(IDS_LANGUAGE_LIBRARY_MISSING);
        MessageBoxW(nullptr, text, m_pszAppName != nullptr ? m_pszAppName : u"", MB_OK);
        return FALSE;
    }
    AfxSetResourceHandle(language_library_);
    return TRUE;
}

BOOL VnApp::InitClientLibrary() {
    // The layer stays in config_ even when its Init fails; ExitInstance frees it.
    config_ = std::make_unique<VnAppConfig>(clientcore_, GetProgramFolder(false));
    return config_->Init();
}

bool VnApp::StartProcess(const CString& command_line) {
    // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
    std::u16string line = command_line.str();
    line.push_back(u'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    // Closing the handles does not end the new program; it just gives up the means to wait for it.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

// The one Connection Status window, over the current adapter of the client-library layer.
void VnApp::ShowConnectionStatus() {
    if (connection_status_ == nullptr) {
        // The callback looks up the objects each time it is called, so the window follows a change
        // of adapter. Without a layer it answers with an empty set.
        status_host_ = std::make_unique<VnClientStatusHost>([this] {
            VnAppConfig* config = config_.get();
            return config != nullptr ? VnStatusObjects{config->GetUtility(), config->GetAdapter(),
                                                       config->GetMonitor()}
                                     : VnStatusObjects{};
        });
        connection_status_ = std::make_unique<VnConnectionStatus>(*status_host_);
    }
    connection_status_->Show();
}

void VnApp::RefreshConnectionStatus() {
    if (connection_status_ != nullptr) {
        connection_status_->Refresh();
    }
}

void VnApp::CloseConnectionStatus() {
    // The object is kept after closing, so a later ShowConnectionStatus uses it again;
    // ExitInstance destroys it.
    if (connection_status_ != nullptr) {
        connection_status_->Close();
    }
}
