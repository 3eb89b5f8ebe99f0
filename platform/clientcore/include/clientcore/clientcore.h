// The maker's wireless client library (libclientcore.so): a client over the simulated filter
// driver's adapters, reached through the driver's device and OIDs. WcLoadAPI2 hands out the root;
// everything else is reached through virtual operations, declared here in their slot order.
//
// Every operation answers a WcStatus, 0 for success, and fills its out-parameters. Objects handed
// out belong to the library: the root and adapters are released by their callers (Release), the
// managers, drivers, configurations and profiles live as long as the root.
//
// Sinks are called on the library's event thread. Unregistering a sink returns only when no call
// of it runs or will run (except on that thread itself, inside a call of the sink).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "registry/registry.h"  // FILETIME
#include "win32/types.h"

#define WC_API __attribute__((visibility("default")))

using WcStatus = uint32_t;

// Status values.
inline constexpr WcStatus WC_STATUS_SUCCESS = 0;
inline constexpr WcStatus WC_STATUS_FAILURE = 1;
inline constexpr WcStatus WC_STATUS_INVALID_PARAMETER = 2;
inline constexpr WcStatus WC_STATUS_NO_MORE_ITEMS = 3;  // the end of a walk
inline constexpr WcStatus WC_STATUS_NOT_FOUND = 4;
inline constexpr WcStatus WC_STATUS_NOT_SUPPORTED = 5;
inline constexpr WcStatus WC_STATUS_DEVICE_ERROR = 6;
inline constexpr WcStatus WC_STATUS_NOT_ASSOCIATED = 11;  // no signal to report
inline constexpr WcStatus STORAGE_ERROR = 256;
inline constexpr WcStatus STORAGE_ERROR_READ = 257;
inline constexpr WcStatus STORAGE_ERROR_WRITE = 258;
inline constexpr WcStatus WC_STATUS_INVALID_PROFILE = 259;
inline constexpr WcStatus WC_STATUS_BAD_FILE = 260;        // a damaged or foreign file
inline constexpr WcStatus WC_STATUS_PROFILE_EXISTS = 261;  // import of a profile that exists

// Where the library keeps its settings in HKEY_LOCAL_MACHINE (guicore's settings path, whose
// "ActiveSuppType" SetActiveSupplicant writes), and each adapter's configuration: the key
// WC_ADAPTERS_PATH "\\" and the adapter's name with every "\\" turned into "#", holding
// "ActiveProfile", "APSActive", "APSOrder" and "ZeroConfig".
inline constexpr char16_t WC_SETTINGS_PATH[] = u"SOFTWARE\\Veltrix\\Tqz\\Client";
inline constexpr char16_t WC_ADAPTERS_PATH[] = u"SOFTWARE\\Veltrix\\Clientcore\\Adapters";

// The API version WcLoadAPI2 serves.
inline constexpr uint32_t WC_API_VERSION = 0x20000;

// Adapter manager notifications.
inline constexpr uint32_t WC_NOTIFY_ADAPTER_REMOVED = 0x01;
inline constexpr uint32_t WC_NOTIFY_ADAPTER_INSERT = 0x02;
inline constexpr uint32_t WC_NOTIFY_ADAPTER_STATE_CHANGE = 0x10;
inline constexpr uint32_t WC_NOTIFY_ADAPTER_CONFIG_CHANGE = 0x20;

// Adapter states.
enum WcAdapterState : uint32_t {
    WC_ADAPTER_STATE_REMOVED = 101,
    WC_ADAPTER_STATE_ARRIVED = 102,
    WC_ADAPTER_STATE_DISABLED = 301,
    WC_ADAPTER_STATE_ENABLED = 302,
    WC_ADAPTER_STATE_DISCONNECTED = 500,
    WC_ADAPTER_STATE_CONNECTED = 501,
    WC_ADAPTER_STATE_AUTH_IN_PROGRESS = 502,
    WC_ADAPTER_STATE_AUTH_RETRYING = 503,
    WC_ADAPTER_STATE_AUTH_FAILED = 504,
    WC_ADAPTER_STATE_AUTH_TIMEOUT = 505,
    WC_ADAPTER_STATE_AUTH_SUCCESS = 701,
    WC_ADAPTER_STATE_DHCP_START = 702,
    WC_ADAPTER_STATE_DHCP_RELEASE = 703,
    WC_ADAPTER_STATE_DHCP_RENEW = 704,
    WC_ADAPTER_STATE_DHCP_FAILED = 705,
    WC_ADAPTER_STATE_DHCP_SUCCESS = 901,
};

// Status event types and their data.
inline constexpr uint32_t WC_EVENT_ADAPTER_STATUS = 1;  // 0 invalid, 1 removed, 2 disabled,
                                                        // 3 enabled, 4 inserted
inline constexpr uint32_t WC_EVENT_APS_STATUS = 2;      // 1 activate, 2 deactivate, 3 store changed
inline constexpr uint32_t WC_EVENT_ASSOCIATE_STATUS = 4;  // 0 disconnected, 1 connected
inline constexpr uint32_t WC_EVENT_AUTH_STATUS = 8;       // 1 in process, 2 success, 4 failed
inline constexpr uint32_t WC_EVENT_DHCP_STATUS = 16;
inline constexpr uint32_t WC_EVENT_AUTH_ERROR = 32;         // 8 invalid pre-shared key
inline constexpr uint32_t WC_EVENT_CONNECTION_STATUS = 64;  // 0 disconnected, 1 connected
inline constexpr uint32_t WC_EVENT_ALL = 0xFFFFFFFF;

// Radio states: 0 on, 1 software disabled, 2 hardware disabled, 3 both.
enum WcDriverRadioState : int32_t {
    WC_RADIO_ON = 0,
    WC_RADIO_SW_DISABLED = 1,
    WC_RADIO_HW_DISABLED = 2,
    WC_RADIO_SW_HW_DISABLED = 3,
};

// Security types of a profile.
enum WcSecurityType : uint32_t {
    WC_SECURITY_NONE = 0,
    WC_SECURITY_LEAP = 1,
    WC_SECURITY_PSK = 7,
    WC_SECURITY_EAP_FAST = 8,
};

// Authentication and encryption of a profile (the values the profile exporter writes).
inline constexpr uint32_t WC_AUTH_OPEN = 1;
inline constexpr uint32_t WC_AUTH_SHARED = 2;
inline constexpr uint32_t WC_AUTH_WPA = 4;
inline constexpr uint32_t WC_AUTH_WPAPSK = 5;
inline constexpr uint32_t WC_AUTH_WPA2 = 7;
inline constexpr uint32_t WC_AUTH_WPA2PSK = 8;
inline constexpr uint32_t WC_ENCRYPTION_NONE = 0;
inline constexpr uint32_t WC_ENCRYPTION_WEP = 1;
inline constexpr uint32_t WC_ENCRYPTION_AES = 2;
inline constexpr uint32_t WC_ENCRYPTION_TKIP = 4;

class WC_API WuMacAddress {
public:
    WuMacAddress() = default;
    explicit WuMacAddress(const std::array<uint8_t, 6>& bytes) : bytes_(bytes) {}
    const std::array<uint8_t, 6>& Bytes() const { return bytes_; }
    // "00-11-22-33-44-55".
    std::u16string ToString() const;
    bool operator==(const WuMacAddress&) const = default;

private:
    std::array<uint8_t, 6> bytes_{};
};

// An IPv4 or IPv6 address.
class WC_API WuIp6Address {
public:
    WuIp6Address() = default;
    // 4 bytes (IPv4) or 16 bytes (IPv6); other sizes give the empty address.
    explicit WuIp6Address(const std::vector<uint8_t>& bytes);
    bool IsEmpty() const { return bytes_.empty(); }
    // Dotted quad or the usual IPv6 text; empty for the empty address.
    std::u16string ToString() const;
    bool operator==(const WuIp6Address&) const = default;

private:
    std::vector<uint8_t> bytes_;
};

// The profile record. Texts are held whole; the credentials block holds the settings of the
// credential-carrying security types.
struct WC_API WcProfileData {
    std::u16string name;
    std::array<std::u16string, 3> ssids;
    std::u16string clientName;
    uint32_t scope = 0;  // 0 shared, 2 private to `owner`
    std::u16string owner;
    uint32_t networkType = 1;  // 0 ad hoc, 1 infrastructure
    uint32_t wirelessModes = 0x0F;
    uint32_t adHocModes = 0x01;
    uint8_t adHocBand = 1;
    std::array<uint8_t, 3> keyFlags{};  // [0] key present, [1] passphrase, [2] reserved
    uint32_t keyIndex = 0;
    uint8_t hexKey = 0;
    std::array<std::u16string, 4> wepKeys;
    std::u16string key;  // the pre-shared key or passphrase
    uint32_t keyBits = 0;
    uint32_t securityType = WC_SECURITY_NONE;
    struct Credentials {
        uint32_t mode = 0;
        std::u16string userName;
        std::u16string password;
        uint32_t passwordBits = 0;
        uint8_t savePassword = 0;
        std::u16string domain;
        std::u16string certificateUser;
        std::u16string certificatePassword;
        uint32_t eapMethod = 0;
        std::array<uint8_t, 4> flags{};
        std::u16string loginName;
        uint32_t pacProvisioning = 0;
        std::vector<std::u16string> groups;
        bool operator==(const Credentials&) const = default;
    } credentials;
    uint32_t authentication = WC_AUTH_OPEN;
    uint32_t encryption = WC_ENCRYPTION_NONE;
    uint8_t locked = 0;

    bool operator==(const WcProfileData&) const = default;
};

class WcAdapter;
class WcProfile;

struct WC_API WcAdapterStatusEvent {
    uint32_t type = 0;
    uint32_t data = 0;
    std::u16string extra;
    WcAdapter* adapter = nullptr;  // valid during the call
};

// Callbacks the library's users implement, in slot order.
class WC_API WcAdapterManagerSink {
public:
    virtual int Reserved0() { return 1; }
    virtual WcStatus OnNotify(uint32_t flags, WcAdapter* adapter) = 0;
    virtual int Reserved2() { return 255; }
    virtual int Reserved3() { return 255; }
    virtual ~WcAdapterManagerSink() = default;
};

class WC_API WcAdapterStatusSink {
public:
    virtual void OnAdapterStatusEvent(WcAdapterStatusEvent event) = 0;

protected:
    ~WcAdapterStatusSink() = default;
};

class WC_API WcTrace {
public:
    // Level 0 off, 1 to the file, 2 to the standard output (keys and passwords never go there).
    virtual WcStatus SetTraceMode(uint32_t mode, const std::u16string& file) = 0;
    virtual WcStatus Trace(const std::u16string& line) = 0;

protected:
    ~WcTrace() = default;
};

class WC_API WcIpInfo {
public:
    virtual WcStatus GetIPAddress(WuIp6Address* address) = 0;
    virtual WcStatus GetSubnetMask(WuIp6Address* mask) = 0;
    virtual WcStatus GetGateway(WuIp6Address* gateway) = 0;
    virtual void Release() = 0;

protected:
    ~WcIpInfo() = default;
};

// The 72-byte device information record.
struct WC_API WcDeviceInfo {
    uint32_t bands = 0;  // bit 0 2.4 GHz, bit 1 5 GHz
    uint32_t ht = 0;     // nonzero: 802.11n
    uint32_t securityMask = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::array<uint8_t, 6> mac{};
    uint8_t reserved[50] = {};
};
static_assert(sizeof(WcDeviceInfo) == 72);

// The 80-byte capability record.
struct WC_API WcCapabilities {
    uint32_t version = 0;  // above 2: extended capabilities
    uint32_t bands = 0;
    uint32_t ht = 0;
    uint32_t securityMask = 0;
    std::array<uint8_t, 6> mac{};  // offset 0x10
    uint16_t reserved1 = 0;
    uint32_t capabilityFlags = 0;  // offset 0x18
    uint8_t reserved[52] = {};
};
static_assert(sizeof(WcCapabilities) == 80);

// What the radio reports now, for the adapter monitors.
struct WC_API WcRadioSample {
    bool associated = false;
    std::array<uint8_t, 6> bssid{};
    std::u16string ssid;
    int32_t rssi = 0;           // dBm, while associated
    uint32_t frequencyMhz = 0;  // of the network joined
    uint32_t channel = 0;
    uint32_t infrastructure = 1;  // 0 ad hoc
    uint32_t authentication = 0;  // NDIS authentication mode
    uint32_t encryption = 0;      // NDIS encryption status
    int32_t noiseFloor = 0;       // dBm; 0 when the driver does not tell
    uint32_t txRateKbps = 0;      // the negotiated rate, while associated
    uint32_t rxRateKbps = 0;      // the last received frame's, 0 before the first
    uint32_t qos = 0;             // nonzero: the association uses WMM
    bool operator==(const WcRadioSample&) const = default;
};

// Wireless modes of a network (WcBSSID::wirelessMode), the values the utility names by text
// (1 802.11a, 4 802.11b, 8 802.11g, 4096 802.11an, 8192 802.11gn).
inline constexpr uint32_t WC_WIRELESS_MODE_11A = 1;
inline constexpr uint32_t WC_WIRELESS_MODE_11B = 4;
inline constexpr uint32_t WC_WIRELESS_MODE_11G = 8;
inline constexpr uint32_t WC_WIRELESS_MODE_11N_5 = 4096;
inline constexpr uint32_t WC_WIRELESS_MODE_11N_24 = 8192;
// WcBSSID::htFlags: the network announces 802.11n (its HT capabilities element).
inline constexpr uint32_t WC_BSSID_HT = 0x80000;

// A network of the last scan.
struct WC_API WcBSSID {
    WuMacAddress macAddress;
    std::u16string ssid;
    uint32_t privacy = 0;
    int32_t signal = 0;           // dBm
    uint32_t infrastructure = 1;  // 0 ad hoc
    int32_t xr = 0;               // no XR networks
    uint32_t super = 0;           // no Super networks
    uint32_t wirelessMode = 0;    // one WC_WIRELESS_MODE_*
    uint32_t channel = 0;
    double frequency = 0;  // GHz
    uint32_t htFlags = 0;
    uint32_t htValue = 0;  // the HT capability information field with bit 0x10000, when 802.11n
    uint32_t qos = 0;      // nonzero: the network announces WMM
    bool operator==(const WcBSSID&) const = default;
};

// The driver's counters, 64-bit each, by index: 0 frames sent, 1 multicast, 2 broadcast and
// 3 unicast frames sent, 4 bytes sent, 5 frames not sent, 6 frames sent after retries, 7 frames
// dropped after every retry, 8 RTS frames, 9 acknowledgements missed, 10 RTS frames unanswered,
// 11 CRC errors, 12 frames received, 13 multicast, 14 broadcast and 15 unicast frames received,
// 16 bytes received, 17 beacons received, 18 decryption errors, 19 duplicate frames, 20 CTS
// frames, 21 authentication rejects, 22 association rejects, 23 frames received with errors.
struct WC_API WcDriverStatistics {
    std::array<uint64_t, 24> counters{};
};
static_assert(sizeof(WcDriverStatistics) == 192);

// The second statistics record (248 bytes).
struct WC_API WcDriverStatisticData2 {
    uint32_t rateMismatches = 0;
    uint32_t apMismatches = 0;
    uint32_t associationTimeouts = 0;
    uint32_t authenticationTimeouts = 0;
    uint64_t ckipMicErrors = 0;  // no CKIP: always 0
    uint64_t ckipMicOk = 0;
    uint64_t micErrors = 0;  // TKIP and CCMP
    uint64_t micOk = 0;
    uint8_t reserved[200] = {};
};
static_assert(sizeof(WcDriverStatisticData2) == 248);

// 802.11 regulatory domains (GetRegulatoryDomain).
inline constexpr uint32_t WC_REGULATORY_DOMAIN_FCC = 0x10;
inline constexpr uint32_t WC_REGULATORY_DOMAIN_ETSI = 0x30;
inline constexpr uint32_t WC_REGULATORY_DOMAIN_MKK = 0x40;

class WC_API WcAdapterDriver {
public:
    virtual WcStatus GetDriverFilePath(std::u16string* path) = 0;
    virtual WcStatus GetDriverFileTimes(FILETIME* created, FILETIME* modified,
                                        FILETIME* accessed) = 0;
    virtual WcStatus GetDriverFileVersionStr(std::u16string* version) = 0;
    virtual uint32_t QueryDriverValue() = 0;
    virtual WcStatus GetSerialNumber(std::u16string* serial) = 0;
    virtual WcStatus GetSSID(std::u16string* ssid) = 0;
    virtual WcStatus RefreshBSSISList() = 0;
    virtual WcStatus GetDeviceInfo(WcDeviceInfo* info) = 0;
    // The two letters of the country whose regulation the radio follows; WC_STATUS_NOT_SUPPORTED
    // when the driver sets none.
    virtual WcStatus GetCountry(std::u16string* country) = 0;
    virtual WcStatus GetAuthAlgorithm(uint32_t* algorithm) = 0;
    virtual WcStatus GetRadioState(int32_t* state) = 0;
    virtual WcStatus SetRadioState(int32_t state) = 0;
    // WC_STATUS_SUCCESS when the driver does WMM (GetRadioSample tells whether the association
    // uses it), WC_STATUS_NOT_SUPPORTED otherwise.
    virtual WcStatus GetQosSupport() = 0;
    // 0 to 4 bars for an RSSI in dBm.
    virtual uint32_t SignalStrength(int32_t rssi) = 0;
    // After the operations the callers name: one reading of the radio's state.
    virtual WcStatus GetRadioSample(WcRadioSample* sample) = 0;
    // The networks of the last scan (RefreshBSSISList starts one).
    virtual WcStatus GetBssidList(std::vector<WcBSSID>* list) = 0;
    // The counters as the driver reports them now, totals since the adapter arrived.
    virtual WcStatus GetStatistics(WcDriverStatistics* statistics) = 0;
    virtual WcStatus GetStatisticsData2(WcDriverStatisticData2* data) = 0;
    // WC_STATUS_NOT_SUPPORTED when the driver sets no country.
    virtual WcStatus GetRegulatoryDomain(uint32_t* domain) = 0;

protected:
    ~WcAdapterDriver() = default;
};

class WC_API WcAdapterConfig {
public:
    virtual WcStatus IsAPSActive(int* active) = 0;
    virtual WcStatus EnableAPS(int enable) = 0;
    virtual WcStatus GetActiveProfileName(std::u16string* name) = 0;
    // Mode 0 normal, 1 manual login, 2 reauthenticate.
    virtual WcStatus SetActiveProfile(WcProfile* profile, int mode) = 0;
    virtual WcStatus SetActiveProfile(const std::u16string& name, int mode) = 0;
    virtual WcStatus ClearCachedCredentials(WcProfile* profile) = 0;
    virtual WcStatus GetProfileDisableStatus(WcProfile* profile, int* disabled) = 0;
    virtual WcStatus GetAPSProfileCount(int* count) = 0;
    virtual WcStatus GetAPSProfileName(int index, std::u16string* name) = 0;
    // 0 when the profile may take part in automatic selection.
    virtual WcStatus CheckAutoSelectable(WcProfile* profile) = 0;
    virtual WcStatus SetAPSOrder(WcProfile* const* profiles, int count) = 0;

protected:
    ~WcAdapterConfig() = default;
};

class WC_API WcAdapter {
public:
    virtual WcStatus GetName(std::u16string* name) = 0;
    virtual WcStatus GetMacAddress(WuMacAddress* mac) = 0;
    virtual WcStatus GetState(uint32_t* state) = 0;
    virtual WcStatus GetIpInfo(WcIpInfo** info) = 0;
    virtual WcStatus GetAdapterConfig(WcAdapterConfig** config, int reserved) = 0;
    virtual WcStatus GetAdapterDriver(WcAdapterDriver** driver, int reserved) = 0;
    virtual WcStatus SetZeroConfigEnabled(int enabled) = 0;
    virtual WcStatus RegisterStatusEvents(uint32_t mask, WcAdapterStatusSink* sink,
                                          int reserved) = 0;
    virtual WcStatus UnregisterStatusEvents(WcAdapterStatusSink* sink, int reserved) = 0;
    virtual void Release() = 0;
    // 0 this library, 1 the operating system's zero configuration, 2 another program.
    virtual WcStatus SetActiveSupplicant(uint32_t type) = 0;
    // On: joins the named profile's network as the diagnostic channel; the association arrives
    // as the associate status event. Off: leaves the diagnostic network (the profile name may be
    // empty). `seconds`, the time the caller gives the network to begin its tests, must be at
    // least 1 when on; the library does not time it.
    virtual WcStatus SetDiagnosticChannel(int enable, const std::u16string& profileName,
                                          int seconds) = 0;
    virtual uint32_t GetStatusValue() = 0;

protected:
    ~WcAdapter() = default;
};

class WC_API WcAdapterManager {
public:
    virtual WcStatus GetAdapterCount(int* count) = 0;
    virtual WcStatus GetAdapter(int index, WcAdapter** adapter) = 0;
    virtual WcStatus RegisterForEvents(uint32_t mask, WcAdapterManagerSink* sink, int reserved) = 0;
    virtual WcStatus UnregisterForEvents(uint32_t mask, WcAdapterManagerSink* sink,
                                         int reserved) = 0;

protected:
    ~WcAdapterManager() = default;
};

class WC_API WcProfile {
public:
    virtual WcStatus GetData(WcProfileData* data) = 0;
    virtual WcStatus SetData(const WcProfileData& data) = 0;
    virtual WcStatus GetName(std::u16string* name) = 0;

protected:
    ~WcProfile() = default;
};

class WC_API WcProfileManager {
public:
    virtual WcStatus GetProfileCount(int* count) = 0;
    // Reads the store again; nonzero when it holds no profile.
    virtual WcStatus RefreshFromStorage(int reserved) = 0;
    virtual WcStatus GetFirstProfile(WcProfile** profile) = 0;
    // WC_STATUS_NO_MORE_ITEMS after the last.
    virtual WcStatus GetNextProfile(WcProfile** profile) = 0;
    virtual WcStatus GetProfileByName(WcProfile** profile, const std::u16string& name) = 0;
    virtual WcStatus CreateProfile(WcProfile** profile, int flags) = 0;
    virtual WcStatus GetDefaultProfileData(WcProfileData* data) = 0;
    virtual WcStatus CreateUserCopy(WcProfile** copy, WcProfile* shared) = 0;
    virtual WcStatus DeleteProfile(WcProfile* profile) = 0;
    virtual WcStatus ExportProfile(WcProfile* profile, const std::u16string& path,
                                   const std::u16string& password) = 0;
    virtual WcStatus ImportProfile(WcProfile** profile, const std::u16string& path) = 0;
    virtual WcStatus ValidateProfileData(const WcProfileData& data, int reserved) = 0;
    virtual WcStatus SetProfileSource(const std::u16string& source) = 0;

protected:
    ~WcProfileManager() = default;
};

// A setting of the administrator configuration. Setting 1, the profile selection: `autoSelect`
// nonzero switches automatic selection on, over the configuration's profiles in their order.
inline constexpr uint32_t WC_SETTING_PROFILE_SELECTION = 1;
struct WC_API WcConfigSetting {
    uint32_t id = 0;
    uint32_t profileCount = 0;  // profiles the configuration holds
    uint32_t reserved[2] = {};
    uint32_t autoSelect = 0;  // offset 16
};

// The administrator configuration file (read from the path given) holds profiles and settings.
// LoadConfiguration stores its profiles (replacing those of the same name) and keeps its settings;
// ApplyConfiguration applies them to every adapter. A damaged or foreign file changes nothing.
class WC_API WcConfigManager {
public:
    virtual WcStatus GetSetting(uint32_t id, WcConfigSetting* setting) = 0;
    virtual WcStatus LoadConfiguration(const std::u16string& path) = 0;
    virtual WcStatus ApplyConfiguration(int reserved) = 0;

protected:
    ~WcConfigManager() = default;
};

// The result of a PAC file taken into the store.
inline constexpr WcStatus WC_STATUS_PAC_IMPORTED = 513;

// The store of protected access credentials (PACs) of EAP-FAST, kept in the registry by their
// authority identity. A PAC file holds one PAC; importing one with a known authority replaces it.
class WC_API WcPacStore {
public:
    // WC_STATUS_PAC_IMPORTED with the authority's text, WC_STATUS_BAD_FILE for a damaged or
    // foreign file, STORAGE_ERROR_READ for one that cannot be read.
    virtual WcStatus ImportPacFile(const std::u16string& path, std::u16string* authority,
                                   int reserved, int overwrite) = 0;
    virtual WcStatus GetPacCount(int* count) = 0;

protected:
    ~WcPacStore() = default;
};

// The fast-roaming groups: names of groups of EAP-FAST profiles sharing their credentials.
class WC_API WcFastGroups {
public:
    virtual WcStatus GetGroupCount(int* count) = 0;
    virtual WcStatus GetGroupName(int index, std::u16string* name) = 0;
    virtual WcStatus AddGroup(const std::u16string& name) = 0;
    virtual WcStatus RemoveGroup(const std::u16string& name) = 0;

protected:
    ~WcFastGroups() = default;
};

// A profile the diagnostic channel may use: its name and its network's SSID.
class WC_API WcDiagnosticProfile {
public:
    virtual WcStatus GetName(std::u16string* name) = 0;
    virtual WcStatus GetSsid(std::u16string* ssid) = 0;

protected:
    ~WcDiagnosticProfile() = default;
};

// What the network-managed diagnostics need to know of the client, its adapter and its profiles.
// Each query answers WC_STATUS_SUCCESS and its value (nonzero: yes). An object bound to an adapter
// reads the adapter's state and configuration at every query and lists the profiles stored when
// it was opened; an unbound one has no adapter and no profile. The profile walk answers
// WC_STATUS_NO_MORE_ITEMS past the last. Entries live as long as the object; Release ends both.
class WC_API WcDiagnostics {
public:
    virtual WcStatus IsClientCapable(int* capable) = 0;
    virtual WcStatus IsDriverCapable(int* capable) = 0;
    virtual WcStatus IsAdapterAvailable(int* available) = 0;
    virtual WcStatus IsAdapterEnabled(int* enabled) = 0;
    // Nonzero while this library is the adapter's active client (ActiveSuppType 0).
    virtual WcStatus IsClientControlled(int* controlled) = 0;
    virtual WcStatus GetProfileCount(int* count) = 0;
    virtual WcStatus GetFirstProfile(WcDiagnosticProfile** profile) = 0;
    virtual WcStatus GetNextProfile(WcDiagnosticProfile** profile) = 0;
    virtual WcStatus GetProfileAt(int index, WcDiagnosticProfile** profile) = 0;
    virtual void Release() = 0;

protected:
    ~WcDiagnostics() = default;
};

class WC_API WcUtility {
public:
    virtual WcStatus GetCapabilities(WcAdapter* adapter, WcCapabilities* capabilities) = 0;
    virtual int IsCapabilityA(const WcCapabilities& capabilities) = 0;
    virtual int IsCapabilityB(const WcCapabilities& capabilities) = 0;
    virtual int IsCapabilityG(const WcCapabilities& capabilities) = 0;
    virtual int IsCapabilityN(const WcCapabilities& capabilities) = 0;
    virtual WcStatus CreatePacStore(int flags, WcPacStore** store) = 0;
    virtual WcStatus ReleasePacStore(WcPacStore* store) = 0;
    virtual WcStatus GetFastGroups(WcFastGroups** groups) = 0;
    virtual WcStatus SetFastGroups(WcFastGroups* groups) = 0;
    virtual WcStatus CreateDiagnostics(WcDiagnostics** diagnostics) = 0;
    virtual WcStatus OpenDiagnostics(WcAdapter* adapter, WcProfileManager* profiles,
                                     WcDiagnostics** diagnostics) = 0;
    // On the capability flags (offset 0x18 of the record): nonzero when the adapter can use a
    // passphrase profile (WPA-PSK or WPA2-PSK among its authentication modes).
    virtual int SupportsProfileSecurity(uint32_t capabilityFlags) = 0;

protected:
    ~WcUtility() = default;
};

struct WC_API WcVersionInfo {
    uint32_t major = 0, minor = 0, build = 0, revision = 0;
    bool operator==(const WcVersionInfo&) const = default;
};

// The versions of the client's components, in this order: the configuration utility, the
// application interface (two values), a reserved one, the authentication interface and the
// authentication protocol driver.
struct WC_API WcVersionRecord {
    std::array<WcVersionInfo, 6> versions;
};

class WC_API Clientcore {
public:
    virtual uint32_t GetApiVersion() = 0;
    virtual WcAdapterManager* GetAdapterManager(int reserved) = 0;
    virtual WcProfileManager* GetProfileManager(int reserved) = 0;
    virtual WcConfigManager* GetConfigManager(int reserved) = 0;
    virtual WcUtility* GetUtility(int reserved) = 0;
    virtual uint32_t GetOsVersion() = 0;
    virtual WcTrace* GetTrace() = 0;
    virtual WcStatus GetVersionInfo(WcVersionRecord* record) = 0;
    virtual void Release() = 0;

protected:
    ~Clientcore() = default;
};

// The root, with a new reference, for API version 0x20000; null for any other version.
extern "C" WC_API Clientcore* WcLoadAPI2(uint32_t version, void* reserved);
