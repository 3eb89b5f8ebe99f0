// The utility's application object: start-up (the outside libraries, the language library, the
// client-library layer, the command line, the single instance, the setup-credential profile),
// the main sheet run modally as the program's loop, and what the whole program shares.
#pragma once

#include <memory>
#include <string>

#include "clientcore/clientcore.h"
#include "guicore/guicore.h"
#include "vn_app_config.h"
#include "vn_client_status_host.h"
#include "vn_trace.h"
#include "window/afxwin.h"

// The outside libraries' entries and the program's folder, as start-up finds them; a test gives
// its own.
struct VnAppLibraries {
    Clientcore* (*load_clientcore)(uint32_t version, void* reserved) = WcLoadAPI2;
    WgApi* (*load_guicore)(uint32_t version) = WgLoadAPI;
    std::u16string program_folder;  // empty: the program file's folder
};

// The settings key of the utility's own switches under HKEY_LOCAL_MACHINE.
inline constexpr char16_t kVnSettingsKey[] = u"SOFTWARE\\Veltrix\\Tqz\\Settings\\";
// The named event the first instance holds for its life.
inline constexpr char16_t kVnInstanceEvent[] = u"VlxVnAppRunning";

class VnAppPropSheet;
class VnClientStatusHost;
class VnConnectionStatus;

class VnApp : public CWinApp {
public:
    explicit VnApp(VnAppLibraries libraries = {});
    ~VnApp() override;
    VnApp(const VnApp&) = delete;
    VnApp& operator=(const VnApp&) = delete;

    // Nonzero after the main sheet has run; 0 when start-up stops.
    BOOL InitInstance() override;
    // Releases what InitInstance made, and only that.
    int ExitInstance() override;
    // The sheet's modal run is the program's loop: nothing is left to run after InitInstance.
    int Run() override { return 0; }

    // Nonzero when the language library is loaded and made the resource handle; else string 113
    // is shown.
    BOOL LoadResourceDll();
    // Creates the client-library layer; its Init's result.
    BOOL InitClientLibrary();
    // Creates the instance event; false (and nothing is held) when another instance made it.
    bool ClaimSingleInstance();
    // Posts WM_APP+0x6E to every main sheet of another running instance of this program.
    void WakeRunningInstance() const;
    // The setup application's credential as the profile "ZPT", made the active profile (below).
    int ActivateKRProfile();

    // The Connection Status window: created or brought to the front; its adapter picture chosen
    // again; closed.
    void ShowConnectionStatus();
    void RefreshConnectionStatus();
    void CloseConnectionStatus();

    // Starts another program; true on success.
    static bool StartProcess(const CString& command_line);
    // The program's folder; with `trim` without a trailing separator.
    CString GetProgramFolder(bool trim) const;
    // Opens the manual (the program folder's "manual/index.htm") with the shell.
    void OpenManual(HWND owner) const;
    HMODULE GetResourceDll() const { return language_library_; }
    Clientcore* GetClientcore() const { return clientcore_; }
    WgApi* GetGuicore() const { return guicore_; }
    VnAppConfig* GetConfig() const { return config_.get(); }
    // Whether the main window is shown at start (the command line and policy 8).
    bool ShowAtStart() const { return show_at_start_; }

private:
    void ReadDebugMode(DWORD& mode);
    void ApplyCommandLine();

    const VnAppLibraries libraries_;
    HANDLE instance_event_ = nullptr;
    HMODULE language_library_ = nullptr;
    HMODULE own_language_module_ = nullptr;
    std::unique_ptr<VnClientStatusHost> status_host_;
    std::unique_ptr<VnConnectionStatus> connection_status_;
    Clientcore* clientcore_ = nullptr;
    WgApi* guicore_ = nullptr;
    std::unique_ptr<VnAppConfig> config_;
    CString app_title_;
    bool show_at_start_ = true;
};

// The program's application object, or null when there is none (or another kind of object).
VnApp* VnGetApp();
// The program's client-library layer, or null.
VnAppConfig* VnGetAppConfig();
