// The utility's layer over the client library and guicore's adapter monitor: the library's
// objects for the whole program (managers, the current adapter with its driver and configuration,
// its monitor), the administrator policy values, the adapter notifications and status events,
// and wrappers around library calls that trace their failures.
//
// Everything here belongs to the user-interface thread. The library calls its sinks on its own
// event thread; they only copy what they were given into a queue and post to the layer's own
// hidden window, so adapters are selected and dropped, and the main window hears of events, on
// the user-interface thread alone.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "clientcore/clientcore.h"
#include "guicore/guicore.h"
#include "window/afxwin.h"

// Indices of GetPolicy.
enum VnPolicy : int {
    VN_POLICY_USER_CREATE_PROFILE = 0,
    VN_POLICY_USER_EDIT_PROFILE = 1,
    VN_POLICY_USER_DELETE_PROFILE = 2,
    VN_POLICY_USER_EXPORT_PROFILE = 3,
    VN_POLICY_USER_IMPORT_PROFILE = 4,
    VN_POLICY_ENABLE_PROFILE_MANAGEMENT = 5,
    VN_POLICY_UPDATE_EXISTING_PROFILE = 6,
    VN_POLICY_FORCE_AUTO_PROFILE = 7,
    VN_POLICY_LIMIT_TRAY_FUNCTIONALITIES = 8,
    VN_POLICY_DAT_FILE_REQ = 9,
    VN_POLICY_ALLOW_MODIFY_AUTO_PAC_SETTING = 10,
    VN_POLICY_USE_PRIVATE_PROFILES = 11,
    VN_POLICY_PAC_FILES_EXIST = 12,
    VN_POLICY_DISABLE_ON_LAN = 13,
    VN_POLICY_MIMO_PS_MODE_FEATURE_ENABLED = 14,
    VN_POLICY_COUNT = 15,
};

// The registered message the main window receives adapter status events by: wParam the event
// type, lParam the event's text (a const WCHAR*, valid during the call) or its value.
UINT VnAdapterStatusEventMessage();

// Private messages of the main window.
constexpr UINT VN_WM_UPDATE_PAGE = WM_APP + 0x1E;
constexpr UINT VN_WM_REFRESH_BSSID_LIST = WM_APP + 0x3C;
constexpr UINT VN_WM_REFRESH_PROFILE_PAGE = WM_APP + 0x50;
constexpr UINT VN_WM_LAUNCH_APP = WM_APP + 0x6E;

class VnAppConfig : public WcAdapterManagerSink, public WcAdapterStatusSink {
public:
    // `root` (may be null) is the client library's root, held by the caller for this object's
    // life; `program_folder` ends in a separator. Loads the policies and sets the administrator
    // configuration's path.
    VnAppConfig(Clientcore* root, const CString& program_folder);
    ~VnAppConfig() override;
    VnAppConfig(const VnAppConfig&) = delete;
    VnAppConfig& operator=(const VnAppConfig&) = delete;

    // Obtains the library's objects, selects an adapter, starts its monitor and registers for the
    // adapter manager's notifications; 1.
    int Init();
    // Unregisters, releases the adapter and the monitor and forgets every object.
    void DeInit();
    // Nonzero when an adapter with its driver and configuration is selected. On failure nothing
    // of a previous or half-made selection is kept.
    int SelectAdapter();

    int GetPolicy(int index) const;
    int GetVendor() const { return vendor_; }
    DWORD GetActiveSuppType() const;
    int SetDisableOnLAN(int value);
    int IsAdminConfigNewer() const;
    void StoreAdminConfigTimeStamp() const;
    int IsZeroConfigServiceInstalled() const;
    // The profile "Default" from guicore's defaults, made the active one; 0 when it could not be
    // made or stored.
    int CreateDefaultProfile();
    const CString& GetAdminConfigPath() const { return admin_config_path_; }

    // ---- The program's library objects (null when not obtained) ----
    Clientcore* GetRoot() const { return root_; }
    WcAdapterManager* GetAdapterManager() const { return adapter_manager_; }
    WcProfileManager* GetProfileManager() const { return profile_manager_; }
    void SetProfileManager(WcProfileManager* manager) { profile_manager_ = manager; }
    WcConfigManager* GetConfigManager() const { return config_manager_; }
    WcUtility* GetUtility() const { return utility_; }
    WcAdapter* GetAdapter() const { return adapter_; }
    WcAdapterDriver* GetDriver() const { return driver_; }
    WcAdapterConfig* GetAdapterConfig() const { return adapter_config_; }
    WgAdapterMonitorManager* GetMonitorManager() const { return monitor_manager_; }
    WgAdapterMonitor* GetMonitor() const { return monitor_; }
    // The current adapter's name as read when it was selected.
    const CString& GetAdapterName() const { return adapter_name_; }

    // ---- Wrappers: nonzero for success; a failure writes a trace line ----
    int GetName(WcAdapter* adapter, CString& name);
    int GetMacAddress(WcAdapter* adapter, CString& mac);
    int GetIPAddress(WcAdapter* adapter, CString& address);
    int GetState(WcAdapter* adapter, uint32_t& state);
    int IsAPSActive(WcAdapter* adapter, int& active);
    int GetActiveProfileName(WcAdapter* adapter, CString& name);
    int GetActiveProfile(WcAdapter* adapter, WcProfile** profile);
    int SetActiveProfile(WcAdapter* adapter, WcProfile* profile, int mode);
    int SetActiveProfile(WcAdapter* adapter, const CString& name, int mode);
    int ClearCachedCredentials(WcAdapter* adapter, WcProfile* profile);
    int GetDriverFileVersionStr(WcAdapter* adapter, CString& version);
    int GetDriverFilePath(WcAdapter* adapter, CString& path);
    int GetDriverFileTimes(WcAdapter* adapter, FILETIME* created, FILETIME* modified,
                           FILETIME* accessed);
    int GetSerialNumber(WcAdapter* adapter, CString& serial);
    int GetAuthAlgorithm(WcAdapter* adapter, uint32_t& algorithm);
    int GetDeviceInfo(WcAdapter* adapter, WcDeviceInfo& info);
    int GetCountry(WcAdapter* adapter, CString& country);
    int GetRadioState(WcAdapter* adapter, int32_t& state);
    int SetRadioState(WcAdapter* adapter, int32_t state);
    int RefreshBSSISList(WcAdapter* adapter);
    int GetSSID(WcAdapter* adapter, CString& ssid);
    int SignalStrength(WcAdapter* adapter, int32_t rssi, uint32_t& level);
    int GetQosSupport(WcAdapter* adapter);
    int IsDriverUp(WcAdapter* adapter);
    uint32_t QueryDriverValue(WcAdapter* adapter);
    int HasExtendedCapability(WcAdapter* adapter);
    int IsAdapterNotReady(WcAdapter* adapter);
    // The active profile's position in the profile manager's walk; -1 when there is none.
    int GetActiveProfileIndex(WcAdapter* adapter);
    uint32_t GetStatusValue(WcAdapter* adapter);
    int SetZeroConfigEnabled(int value);
    int SetDiagnosticChannel(int enable, const CString& profile, int seconds);
    int SetActiveSupplicant(uint32_t type);

    // ---- The library's callbacks (on its event thread) ----
    WcStatus OnNotify(uint32_t flags, WcAdapter* adapter) override;
    void OnAdapterStatusEvent(WcAdapterStatusEvent event) override;

    // Handles what the callbacks queued (the hidden window does so when its message arrives).
    void HandleQueuedEvents();

private:
    class EventWindow;
    // A callback's copy of what it was given: the adapter is named, since its object is valid
    // only during the call.
    struct QueuedEvent {
        bool notification;  // else a status event
        uint32_t flags;     // notification flags, or the status event's type
        uint32_t data;
        std::u16string extra;
        std::u16string adapter;
    };

    void LoadPolicies();
    void Enqueue(QueuedEvent event);
    void DropAdapter();
    void StartMonitor(const WCHAR* failure_trace);
    void TraceAdapterState(bool second_form);
    void HandleNotification(const QueuedEvent& event);
    void OnAdapterRemoved(const std::u16string& removed);
    void OnAdapterInserted();
    void HandleStatusEvent(const QueuedEvent& event);
    CString StatusEventText(const QueuedEvent& event, bool& run_insertion);

    Clientcore* const root_;
    CString admin_config_path_;
    WcAdapterManager* adapter_manager_ = nullptr;
    WcProfileManager* profile_manager_ = nullptr;
    WcConfigManager* config_manager_ = nullptr;
    WcUtility* utility_ = nullptr;
    WcAdapter* adapter_ = nullptr;  // one reference held
    WcAdapterDriver* driver_ = nullptr;
    WcAdapterConfig* adapter_config_ = nullptr;
    WgAdapterMonitorManager* monitor_manager_ = nullptr;
    WgAdapterMonitor* monitor_ = nullptr;
    CString adapter_name_;
    bool registered_ = false;
    int policies_[VN_POLICY_COUNT] = {};
    int vendor_ = 0;

    std::unique_ptr<EventWindow> window_;
    std::atomic<HWND> window_handle_{nullptr};  // read by the callbacks
    std::mutex queue_mutex_;
    std::deque<QueuedEvent> queue_;  // guarded by queue_mutex_
};
