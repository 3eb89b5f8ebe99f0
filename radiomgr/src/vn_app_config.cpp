/*
 * Keeps one selected wireless adapter, its monitor and a set of registry policies for the rest of
 * the program, and turns library callbacks into window messages. Init takes the managers from the
 * root, selects an adapter, starts its monitor and registers for notifications; DeInit undoes this
 * and also runs at the start of Init and in the destructor. A callback puts an event in the locked
 * queue and posts to the hidden window, whose procedure drains the queue into the notification or
 * status handler. Those handlers may drop or reselect the adapter, then inform the main window and
 * the application object.
 */
#include "vn_app_config.h"

#include <sys/stat.h>

#include <ctime>

#include "app_ids.h"
#include "services/services.h"
#include "vn_app.h"
#include "vn_trace.h"
#include "win32/text.h"

namespace {

// The message the hidden window receives when a callback has queued something.
constexpr UINT kEventsQueued = WM_APP + 0x101;

// Adapter states preset before a read, matching no state.
constexpr uint32_t kNoState = 902;

// Reads one DWORD and gives the fallback when the value cannot be read, so an absent entry behaves
// like its default. The key must already be open.
int ReadPolicy(WgRegKey& key, const char16_t* name, int fallback) {
    DWORD value = 0;
    return key.GetValue(name, &value) ? static_cast<int>(value) : fallback;
}

// Gives the trace name of a state, or null for a number not listed. Null is how TraceAdapterState
// recognises that there is nothing to write, so new states stay untraced until they get a case
// here.
const char16_t* StateName(uint32_t state) {
    switch (state) {
    case 101:
        return u"WC_ADAPTER_STATE_REMOVED";
    case 102:
        return u"WC_ADAPTER_STATE_ARRIVED";
    case 301:
        return u"WC_ADAPTER_STATE_DISABLED";
    case 302:
        return u"WC_ADAPTER_STATE_ENABLED";
    case 500:
        return u"WC_ADAPTER_STATE_DISCONNECTED";
    case 501:
        return u"WC_ADAPTER_STATE_CONNECTED";
    case 502:
        return u"WC_ADAPTER_STATE_AUTH_IN_PROGRESS";
    case 503:
        return u"WC_ADAPTER_STATE_AUTH_RETRYING";
    case 504:
        return u"WC_ADAPTER_STATE_AUTH_FAILED";
    case 505:
        return u"WC_ADAPTER_STATE_AUTH_TIMEOUT";
    case 701:
        return u"WC_ADAPTER_STATE_AUTH_SUCCESS";
    case 702:
        return u"WC_ADAPTER_STATE_DHCP_START";
    case 703:
        return u"WC_ADAPTER_STATE_DHCP_RELEASE";
    case 704:
        return u"WC_ADAPTER_STATE_DHCP_RENEW";
    case 705:
        return u"WC_ADAPTER_STATE_DHCP_FAILED";
    case 901:
        return u"WC_ADAPTER_STATE_DHCP_SUCCESS";
    default:
        return nullptr;
    }
}

// The rows of the status-event table: the type, the highest data value and the first string.
struct EventRow {
    // Compared for equality with the event's type, not tested as a bit, so a type that combines
    // two rows matches neither.
    uint32_t type;
    // Inclusive: a row covers last_data + 1 consecutive strings, beginning at its first string for
    // data 0.
    uint32_t last_data;
    UINT first_string;
};
// The string ranges adjoin without overlapping, so a row cannot grow without renumbering. Type 16
// with data 0 to 5 uses 33326 to 33331, type 64 uses 33332 and 33333, and type 32 uses 33334 to
// 33350.
constexpr EventRow kEventRows[] = {
    {1, 4, 33308},  {2, 3, 33313},   {4, 1, 33317},  {8, 6, 33319},
    {16, 5, 33326}, {32, 16, 33334}, {64, 1, 33332},
};

// The text stays as constructed, empty, if the string cannot be loaded; TimePrefix tests for that
// case.
CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The local time in the strftime form of string 33352.
CString TimePrefix() {
    // The format goes through UTF-8 because strftime works on narrow characters; the result is
    // converted back below.
    const std::string format = Utf16ToUtf8(LoadText(IDS_EVENT_TIME_FORMAT).str());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128] = {};
    // An empty format is caught first. strftime returns 0 when the result does not fit into the
    // 128 bytes and leaves the buffer contents unspecified, so the prefix is then dropped and the
    // event text appears without a time.
    if (format.empty() || std::strftime(text, sizeof text, format.c_str(), &local) == 0) {
        return {};
    }
    return CString(Utf8ToUtf16(text));
}

// A null adapter gives an empty name. OnAdapterRemoved treats an empty name as possibly meaning
// the current adapter, while HandleStatusEvent compares it with the stored name.
std::u16string AdapterName(WcAdapter* adapter) {
    std::u16string name;
    if (adapter != nullptr) {
        adapter->GetName(&name);
    }
    return name;
}

}  // namespace

// The hidden window the callbacks post to: its message drains the queue on the user-interface
// thread.
class VnAppConfig::EventWindow : public CWnd {
public:
    explicit EventWindow(VnAppConfig& owner) : owner_(owner) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        // One message drains the whole queue, so later messages from the same burst may find it
        // empty and do nothing.
        if (message == kEventsQueued) {
            owner_.HandleQueuedEvents();
            return 0;
        }
        return CWnd::WindowProc(message, wparam, lparam);
    }

private:
    // The window is a member of its owner, so this reference stays valid for the window's life.
    VnAppConfig& owner_;
};

UINT VnAdapterStatusEventMessage() {
    // Registered once, on first use. Windows gives the same number to everyone who registers the
    // same string, so the text is the contract between sender and receiver and must match wherever
    // it is registered.
    static const UINT message = RegisterWindowMessageW(u"AdapterStatusEvent");
    return message;
}

// The window receives only a reference to this object here and uses it when a message arrives. It
// must be created on the user-interface thread, because Windows delivers posted messages to the
// thread that created the window.
VnAppConfig::VnAppConfig(Clientcore* root, const CString& program_folder)
    : root_(root),
      admin_config_path_(program_folder + u"VeltrixAdminConfig.dat"),
      window_(std::make_unique<EventWindow>(*this)) {
    LoadPolicies();
    const RECT nowhere{0, 0, 0, 0};
    // The style lacks WS_VISIBLE, so the window never shows. If creation fails the handle stays
    // null and callbacks still queue their events, but nothing is posted to have them handled.
    if (window_->CreateEx(0, u"VnAppConfigEvents", u"", WS_POPUP, nowhere, nullptr, 0)) {
        window_handle_ = window_->m_hWnd;
    }
}

VnAppConfig::~VnAppConfig() {
    // Unregistering comes first so that the callbacks lose their target before the window goes.
    // Clearing the handle next makes Enqueue skip its post, and only then is the window destroyed.
    DeInit();
    window_handle_ = nullptr;
    if (window_->m_hWnd != nullptr) {
        window_->DestroyWindow();
    }
}

void VnAppConfig::LoadPolicies() {
    static const char16_t* const kFirst[] = {
        u"UserCreateProfile",        u"UserEditProfile",
        u"UserDeleteProfile",        u"UserExportProfile",
        u"UserImportProfile",        u"EnableProfileManagement",
        u"UpdateExistingProfile",    u"ForceAutoProfile",
        u"LimitTrayFunctionalities", u"DatFileReq",
        u"MimoPSModeFeatureEnabled", u"UsePrivateProfiles"};
    // Maps each name above to its slot in policies_. The lists run in step except for one entry:
    // the eleventh name, at position 10, goes to slot 14, because slot 10 is the auto PAC setting
    // read separately. The three arrays must keep the same length and order.
    static const int kFirstIndex[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 11};
    static const int kFirstDefault[] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    // Defaults are written before the registry is opened, so they stand when the key is missing.
    // Slots 12 and 13 and the vendor have no entry here and rely on their zero initialisers in the
    // class.
    for (size_t i = 0; i < std::size(kFirst); ++i) {
        policies_[kFirstIndex[i]] = kFirstDefault[i];
    }
    policies_[VN_POLICY_ALLOW_MODIFY_AUTO_PAC_SETTING] = 1;
    {
        WgRegKey key;
        if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
            for (size_t i = 0; i < std::size(kFirst); ++i) {
                policies_[kFirstIndex[i]] = ReadPolicy(key, kFirst[i], kFirstDefault[i]);
            }
        }
    }
    {
        WgRegKey key;
        if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
            policies_[VN_POLICY_ALLOW_MODIFY_AUTO_PAC_SETTING] =
                ReadPolicy(key, u"AllowModifyAutoPACSetting", 1);
        }
    }
    {
        WgRegKey key;
        // This value and DisableOnLAN come from the current user's hive, unlike the machine-wide
        // policies above, so they can differ between users of one computer.
        if (key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath)) {
            policies_[VN_POLICY_PAC_FILES_EXIST] = ReadPolicy(key, u"PACFilesExist", 0);
        }
    }
    {
        WgRegKey key;
        if (key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath)) {
            policies_[VN_POLICY_DISABLE_ON_LAN] = ReadPolicy(key, u"DisableOnLAN", 0);
        }
    }
    WgRegKey key;
    if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
        vendor_ = ReadPolicy(key, u"Vendor", 0);
    }
}

// An index outside the table gives 0. The five user profile rights, slots 0 to 4, are masked by
// the profile management policy: with UserEditProfile 1 and EnableProfileManagement 0 the result
// is 1 & 0 = 0. Other slots are returned as stored.
int VnAppConfig::GetPolicy(int index) const {
    if (index < 0 || index >= VN_POLICY_COUNT) {
        return 0;
    }
    if (index <= VN_POLICY_USER_IMPORT_PROFILE) {
        return policies_[index] & policies_[VN_POLICY_ENABLE_PROFILE_MANAGEMENT];
    }
    return policies_[index];
}

// Read from the registry on each call rather than cached, so a change made while the program runs
// is seen. A missing key or value gives 0.
DWORD VnAppConfig::GetActiveSuppType() const {
    WgRegKey key;
    DWORD type = 0;
    if (!key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath) ||
        !key.GetValue(u"ActiveSuppType", &type)) {
        return 0;
    }
    return type;
}

// The value in memory changes first and holds for this run even if the key cannot be created. The
// result is the value passed in, not a success flag.
int VnAppConfig::SetDisableOnLAN(int value) {
    policies_[VN_POLICY_DISABLE_ON_LAN] = value;
    WgRegKey key;
    if (key.CreateKey(HKEY_CURRENT_USER, g_szSWRegPath)) {
        key.SetValue(u"DisableOnLAN", static_cast<DWORD>(value));
    }
    return value;
}

namespace {

// The file's modification time in seconds since 1970, or false when it does not exist.
bool FileModified(const CString& path, DWORD& seconds) {
    struct stat status {};
    // A directory or other non-regular file counts as absent, and the caller's seconds are then
    // left untouched.
    if (stat(Utf16ToUtf8(path.str()).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // Narrowed to 32 bits to match the DWORD kept in the registry, so both sides of the later
    // comparison have the same form.
    seconds = static_cast<DWORD>(status.st_mtime);
    return true;
}

}  // namespace

// Compares the file's modification time with the stamp left by StoreAdminConfigTimeStamp. Although
// const, it may create the user's registry key. With the policy off it returns before touching the
// registry or the file.
int VnAppConfig::IsAdminConfigNewer() const {
    if (GetPolicy(VN_POLICY_DAT_FILE_REQ) == 0) {
        return 0;
    }
    WgRegKey key;
    if (!WgRegKey::KeyFound(HKEY_CURRENT_USER, g_szSWRegPath)) {
        if (key.CreateKey(HKEY_CURRENT_USER, g_szSWRegPath)) {
            key.SetValue(u"InitTqz", DWORD{1});
        }
        // The same object is reused for the query below, so the handle from the creation is closed
        // first.
        key.CloseKey();
    }
    // Stays 0 when no stamp was stored, so any existing file with a later time than 1970 counts as
    // newer.
    DWORD stamp = 0;
    if (key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath)) {
        key.GetValue(u"DatFileTimeStamp", &stamp);
    }
    DWORD modified = 0;
    // Strictly greater: with stamp 1000, a file time of 1000 gives 0 and 1001 gives 1. Storing the
    // stamp therefore silences the check until the file changes again.
    return FileModified(admin_config_path_, modified) && modified > stamp ? 1 : 0;
}

// Records the current file time as seen. With the policy off or the file absent, the old stamp is
// kept rather than overwritten with 0.
void VnAppConfig::StoreAdminConfigTimeStamp() const {
    DWORD modified = 0;
    if (GetPolicy(VN_POLICY_DAT_FILE_REQ) == 0 || !FileModified(admin_config_path_, modified)) {
        return;
    }
    WgRegKey key;
    if (key.CreateKey(HKEY_CURRENT_USER, g_szSWRegPath)) {
        key.SetValue(u"DatFileTimeStamp", modified);
    }
}

int VnAppConfig::IsZeroConfigServiceInstalled() const {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
        return 0;
    }
    // The handle is requested with start and stop rights, so the answer is 1 only when the service
    // exists and the caller is granted both.
    SC_HANDLE service = OpenServiceW(manager, u"WZCSVC", SERVICE_START | SERVICE_STOP);
    const int installed = service != nullptr ? 1 : 0;
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return installed;
}

// ---- The library's objects ----

int VnAppConfig::Init() {
    // Makes a repeated Init start from nothing, so the adapter and monitor references of an
    // earlier run are released rather than overwritten.
    DeInit();
    adapter_manager_ = root_ != nullptr ? root_->GetAdapterManager(0) : nullptr;
    VnTraceLine(adapter_manager_ != nullptr ? u"Got WcAdapterManager\n"
                                            : u"Failed to get WcAdapterManager\n");
    // The selection precedes StartMonitor, which needs adapter_, and the name is read at once
    // because later events are matched against it.
    if (adapter_manager_ != nullptr && SelectAdapter()) {
        GetName(adapter_, adapter_name_);
    }
    StartMonitor(u"Failed to get WgAdapterMonitor\n");
    if (adapter_manager_ != nullptr &&
        adapter_manager_->RegisterForEvents(3, this, 0) == WC_STATUS_SUCCESS) {
        // Remembers that a registration exists, so DeInit unregisters only after a successful one.
        registered_ = true;
        VnTraceLine(u"Registered for Events with AdapterManager\n");
    }
    profile_manager_ = root_ != nullptr ? root_->GetProfileManager(0) : nullptr;
    VnTraceLine(profile_manager_ != nullptr ? u"Got WcProfileManager\n"
                                            : u"Failed to get WcProfileManager\n");
    config_manager_ = root_ != nullptr ? root_->GetConfigManager(0) : nullptr;
    VnTraceLine(config_manager_ != nullptr ? u"Got WcConfigManager\n"
                                           : u"Failed to get WcConfigManager\n");
    utility_ = root_ != nullptr ? root_->GetUtility(0) : nullptr;
    VnTraceLine(utility_ != nullptr ? u"Got WcUtility\n" : u"Failed to get WcUtility\n");
    // The result is 1 even when some objects were not obtained; callers find that out through null
    // getters.
    return 1;
}

void VnAppConfig::DeInit() {
    if (adapter_manager_ != nullptr) {
        if (registered_) {
            adapter_manager_->UnregisterForEvents(0xFFFFFFFFu, this, 0);
        }
    } else {
        VnTraceLine(u"DeInit: WcAdapterManager not UnRegistered\n");
    }
    registered_ = false;
    // The selection is dropped while the managers are still set, after notifications are
    // unregistered. The managers themselves are only forgotten here, not released.
    DropAdapter();
    adapter_manager_ = nullptr;
    profile_manager_ = nullptr;
    config_manager_ = nullptr;
    utility_ = nullptr;
    monitor_manager_ = nullptr;
    adapter_name_.Empty();
    const std::lock_guard lock(queue_mutex_);
    // Events queued before the unregistration name an adapter that is no longer selected, so they
    // are discarded.
    queue_.clear();
}

// Driver and configuration come from the adapter and are cleared without a release of their own.
// Status events are unregistered before the adapter's reference is given up. The stored name is
// left alone, so callers that need it emptied do so themselves.
void VnAppConfig::DropAdapter() {
    driver_ = nullptr;
    adapter_config_ = nullptr;
    if (adapter_ != nullptr) {
        adapter_->UnregisterStatusEvents(this, 0);
        adapter_->Release();
        adapter_ = nullptr;
    }
    if (monitor_ != nullptr) {
        monitor_->Release();
        monitor_ = nullptr;
    }
}

// Does nothing new when a monitor already exists, since SelectAdapter has to drop the old one
// first. The trace text is passed in because the two callers word it differently.
void VnAppConfig::StartMonitor(const WCHAR* failure_trace) {
    monitor_manager_ = WgAdapterMonitorManager::GetAdapterMonitorManager();
    if (monitor_ == nullptr && adapter_ != nullptr && monitor_manager_ != nullptr &&
        monitor_manager_->GetAdapterMonitor(adapter_, &monitor_) == WG_STATUS_SUCCESS &&
        monitor_ != nullptr) {
        VnTraceLine(u"Got WgAdapterMonitor\n");
        monitor_->StartMonitoring();
        return;
    }
    if (monitor_ == nullptr) {
        VnTraceLine(failure_trace);
    }
}

int VnAppConfig::SelectAdapter() {
    int count = 0;
    if (adapter_manager_ != nullptr &&
        adapter_manager_->GetAdapterCount(&count) == WC_STATUS_SUCCESS) {
        VnTraceLine(u"Found %d no of Adapters\n", count);
    } else {
        count = 0;
    }
    // Both the old adapter and its monitor go before the search, so after a failure nothing is
    // selected, and after success StartMonitor must be called again.
    DropAdapter();
    WcAdapter* taken = nullptr;
    for (int index = 0; index < count && taken == nullptr; ++index) {
        WcAdapter* adapter = nullptr;
        if (adapter_manager_->GetAdapter(index, &adapter) != WC_STATUS_SUCCESS ||
            adapter == nullptr) {
            continue;
        }
        // Preset to disabled, so an adapter whose state cannot be read is passed over unless the
        // call changed the value.
        uint32_t state = WC_ADAPTER_STATE_DISABLED;
        adapter->GetState(&state);
        if (state != WC_ADAPTER_STATE_DISABLED && state != WC_ADAPTER_STATE_REMOVED) {
            VnTraceLine(u"Got WcAdapter, using index: %i\n", index);
            taken = adapter;
        } else {
            adapter->Release();
        }
    }
    // With no usable adapter, the first one is taken whatever its state. If adapter 0 is disabled
    // and adapter 1 connected, index 1 wins in the loop; if both are disabled, index 0 is taken
    // here.
    if (taken == nullptr && adapter_manager_ != nullptr &&
        adapter_manager_->GetAdapter(0, &taken) != WC_STATUS_SUCCESS) {
        taken = nullptr;
    }
    if (taken == nullptr) {
        VnTraceLine(u"Failed to get WcAdapter\n");
        return 0;
    }
    WcAdapterDriver* driver = nullptr;
    // From here on the local reference in taken must be released on each failing path, because the
    // members are set only once all three objects exist.
    if (taken->GetAdapterDriver(&driver, 0) != WC_STATUS_SUCCESS || driver == nullptr) {
        VnTraceLine(u"Failed to get WcAdapterDriver\n");
        taken->Release();
        return 0;
    }
    VnTraceLine(u"Got WcAdapterDriver\n");
    WcAdapterConfig* config = nullptr;
    if (taken->GetAdapterConfig(&config, 0) != WC_STATUS_SUCCESS || config == nullptr) {
        VnTraceLine(u"Failed to get WcAdapterConfig\n");
        taken->Release();
        return 0;
    }
    VnTraceLine(u"Got WcAdapterConfig\n");
    adapter_ = taken;
    driver_ = driver;
    adapter_config_ = config;
    // Registered last, when the selection is complete. DropAdapter is the counterpart.
    adapter_->RegisterStatusEvents(WC_EVENT_ALL, this, 0);
    return 1;
}

// Needs a selected adapter only for the activation: if that fails the profile still exists and the
// result is 1. A result of 0 means that no profile was kept.
int VnAppConfig::CreateDefaultProfile() {
    WcProfileData data;
    if (WgHelper::GetProfileDefaults(&data) != WG_STATUS_SUCCESS || profile_manager_ == nullptr) {
        return 0;
    }
    // Replaces the name in the defaults with the localised one before the data is stored.
    data.name = LoadText(IDS_DEFAULT_PROFILE).str();
    WcProfile* profile = nullptr;
    if (profile_manager_->CreateProfile(&profile, 0) != WC_STATUS_SUCCESS || profile == nullptr) {
        return 0;
    }
    VnTraceLine(
        u"VnAppPropSheet::CheckForZeroConfig(): No profile found. Created a default Profile\n");
    if (profile->SetData(data) != WC_STATUS_SUCCESS) {
        // An unnamed profile helps nobody: it goes again.
        profile_manager_->DeleteProfile(profile);
        return 0;
    }
    if (SetActiveProfile(adapter_, profile, 0)) {
        VnTraceLine(u"VnAppConfig::CreateDefaultProfile(): Activated the default profile\n");
    }
    return 1;
}

// ---- Callbacks and their handling ----

WcStatus VnAppConfig::OnNotify(uint32_t flags, WcAdapter* adapter) {
    // The zero and the empty text fill the fields that only status events use.
    Enqueue({true, flags, 0, {}, AdapterName(adapter)});
    return 0;
}

void VnAppConfig::OnAdapterStatusEvent(WcAdapterStatusEvent event) {
    Enqueue({false, event.type, event.data, std::move(event.extra), AdapterName(event.adapter)});
}

void VnAppConfig::Enqueue(QueuedEvent event) {
    {
        const std::lock_guard lock(queue_mutex_);
        // The lock covers just the push, and the post follows it, so the user-interface thread
        // finds the event when the message arrives.
        queue_.push_back(std::move(event));
    }
    // Copied once from the atomic, so the test and the post use the same handle even if the
    // destructor clears it in between.
    HWND window = window_handle_;
    if (window != nullptr) {
        PostMessageW(window, kEventsQueued, 0, 0);
    }
}

void VnAppConfig::HandleQueuedEvents() {
    for (;;) {
        QueuedEvent event;
        {
            // Each event is taken out under the lock but handled without it. Handlers send
            // messages and call the library, and callbacks must be able to queue more in the
            // meantime. Events are handled in the order they arrived.
            const std::lock_guard lock(queue_mutex_);
            if (queue_.empty()) {
                return;
            }
            event = std::move(queue_.front());
            queue_.pop_front();
        }
        if (event.notification) {
            HandleNotification(event);
        } else {
            HandleStatusEvent(event);
        }
    }
}

void VnAppConfig::TraceAdapterState(bool second_form) {
    if (adapter_ == nullptr) {
        return;
    }
    // If GetState leaves this preset unchanged, StateName finds no name and no line is written.
    uint32_t state = kNoState;
    adapter_->GetState(&state);
    const char16_t* name = StateName(state);
    if (name == nullptr) {
        return;
    }
    // The first form is used throughout when second_form is false. Otherwise only removed,
    // arrived, disabled and enabled get it: state 301 is written after "STATE: ", state 501 on a
    // line of its own.
    const bool first_form =
        !second_form || state == 101 || state == 102 || state == 301 || state == 302;
    VnTraceLine(first_form ? u"STATE: %s\n" : u"\n%s\n", name);
}

void VnAppConfig::HandleNotification(const QueuedEvent& event) {
    // The flags are bits, and the first match wins: an event carrying both removal and insertion
    // is handled as a removal only.
    if (event.flags & WC_NOTIFY_ADAPTER_REMOVED) {
        VnTraceLine(u"VnAppConfig: EVENT: WC_NOTIFY_ADAPTER_REMOVED\n");
        OnAdapterRemoved(event.adapter);
    } else if (event.flags & WC_NOTIFY_ADAPTER_INSERT) {
        VnTraceLine(u"VnAppConfig: EVENT: WC_NOTIFY_ADAPTER_INSERT\n");
        OnAdapterInserted();
    } else if (event.flags & WC_NOTIFY_ADAPTER_STATE_CHANGE) {
        VnTraceLine(u"EVENT: WC_NOTIFY_ADAPTER_STATE_CHANGE\n");
        TraceAdapterState(false);
    } else if (event.flags & WC_NOTIFY_ADAPTER_CONFIG_CHANGE) {
        VnTraceLine(u"EVENT: WC_NOTIFY_ADAPTER_CONFIG_CHANGE\n");
        TraceAdapterState(true);
    }
}

void VnAppConfig::OnAdapterRemoved(const std::u16string& removed) {
    // Another adapter's removal leaves the current one in place.
    if (adapter_ != nullptr && !removed.empty() && removed != adapter_name_.str()) {
        return;
    }
    // Read before DropAdapter releases the adapter, purely for the trace.
    uint32_t state = kNoState;
    if (adapter_ != nullptr) {
        adapter_->GetState(&state);
    }
    if (state == WC_ADAPTER_STATE_REMOVED) {
        VnTraceLine(u"VnAppConfig: STATE: WC_ADAPTER_STATE_REMOVED\n");
    } else if (state == WC_ADAPTER_STATE_DISABLED) {
        VnTraceLine(u"VnAppConfig: STATE: WC_ADAPTER_STATE_DISABLED\n");
    }
    DropAdapter();
    adapter_name_.Empty();
    // A posted message lets this handler finish before the page updates. Its wParam is 0 after a
    // removal and 1 after an insertion.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd != nullptr) {
        main->PostMessage(VN_WM_UPDATE_PAGE, 0, 0);
    }
    if (VnApp* app = VnGetApp(); app != nullptr) {
        app->RefreshConnectionStatus();
    }
}

void VnAppConfig::OnAdapterInserted() {
    CString name;
    // The local name stays empty when no adapter was selected, and assigning it below then clears
    // the old adapter's name.
    if (SelectAdapter()) {
        GetName(adapter_, name);
    }
    // A nonzero result leads to a default profile and a second read. The selection has to come
    // first, because activating that profile goes through the adapter's configuration.
    if (profile_manager_ != nullptr && profile_manager_->RefreshFromStorage(0) != 0) {
        CreateDefaultProfile();
        profile_manager_->RefreshFromStorage(0);
    }
    adapter_name_ = name;
    StartMonitor(u"Failed to get WcAdapterMonitor\n");
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd != nullptr) {
        main->PostMessage(VN_WM_REFRESH_PROFILE_PAGE, 0, 0);
        main->PostMessage(VN_WM_UPDATE_PAGE, 1, 0);
    }
    if (VnApp* app = VnGetApp(); app != nullptr) {
        app->RefreshConnectionStatus();
        app->ActivateKRProfile();
    }
}

// Sets run_insertion only for a type and value found in the table, so the caller must preset it to
// false. Unknown types and values too high for their row give the unknown text without a time
// prefix.
CString VnAppConfig::StatusEventText(const QueuedEvent& event, bool& run_insertion) {
    for (const EventRow& row : kEventRows) {
        if (row.type != event.flags) {
            continue;
        }
        if (event.data > row.last_data) {
            return LoadText(IDS_EVENT_UNKNOWN);
        }
        // Type 8 with data 2 loads string 33319 + 2 = 33321; data 7 is above that row's 6 and has
        // already returned.
        const CString format = LoadText(row.first_string + event.data);
        CString text;
        if (row.type == WC_EVENT_ADAPTER_STATUS) {
            text.Format(format, event.adapter.c_str());
        } else if (row.type == WC_EVENT_APS_STATUS && event.data == 1) {
            std::u16string profile;
            if (adapter_config_ != nullptr) {
                adapter_config_->GetActiveProfileName(&profile);
            }
            text.Format(format, profile.c_str());
        } else if (row.type == WC_EVENT_CONNECTION_STATUS && event.data == 1) {
            CString ssid;
            GetSSID(adapter_, ssid);
            text.Format(format, static_cast<const WCHAR*>(ssid));
        } else {
            // These strings take no argument and are copied rather than formatted.
            text = format;
        }
        run_insertion = row.type == WC_EVENT_APS_STATUS && event.data == 3;
        return TimePrefix() + text;
    }
    return LoadText(IDS_EVENT_UNKNOWN);
}

void VnAppConfig::HandleStatusEvent(const QueuedEvent& event) {
    CWnd* main = AfxGetMainWnd();
    // Only events of the selected adapter pass, matched by the name stored at selection; late
    // events from a dropped adapter end here.
    if (adapter_ == nullptr || event.adapter != adapter_name_.str() || main == nullptr ||
        main->m_hWnd == nullptr) {
        return;
    }
    const UINT message = VnAdapterStatusEventMessage();
    switch (event.flags) {
    case 2048:
    case 2051:
    case 2052:
    case 2055:
    case 2056:
    case 2058:
        // These types carry a number in lParam, so no text is built.
        main->SendMessage(message, event.flags, static_cast<LPARAM>(event.data));
        return;
    case 2049:
        // One event becomes two messages, with 2050 sent before 2049 and the same value in both.
        main->SendMessage(message, 2050, static_cast<LPARAM>(event.data));
        main->SendMessage(message, 2049, static_cast<LPARAM>(event.data));
        return;
    case 2053:
    case 2054:
        // SendMessage returns only after the receiver is done, so the pointer into the event stays
        // valid. Posting it would not keep it alive.
        main->SendMessage(message, event.flags, reinterpret_cast<LPARAM>(event.extra.c_str()));
        return;
    default:
        break;
    }
    bool known = false;
    for (const EventRow& row : kEventRows) {
        known = known || row.type == event.flags;
    }
    if (!known) {
        // Not sent: the sheet reads some of these types' lParam as a number, not a text.
        VnTraceLine(u"Unknown Adapter Status Event Type %X", event.flags);
        return;
    }
    bool run_insertion = false;
    const CString text = StatusEventText(event, run_insertion);
    // The text was built beforehand, while the profile and network name still came from the old
    // selection. The insertion replaces that selection and may take the monitor with it.
    if (run_insertion) {
        OnAdapterInserted();
    }
    // Checked again because the insertion handling ran other code since the first test.
    if (main->m_hWnd == nullptr) {
        return;
    }
    main->SendMessage(message, event.flags,
                      reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(text)));
    VnTraceLine(u"VnApp: Adapter Event %X: %s, ExtraInfo: %s, Adapter: %s\n", event.flags,
                static_cast<const WCHAR*>(text), event.extra.c_str(), event.adapter.c_str());
}
