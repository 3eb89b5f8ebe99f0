// The maker's GUI helper library (libguicore.so), its parts that need no window: the registry
// helper, the helper functions, the adapter monitors sampling clientcore, and the
// zero-configuration and service checks on the service control manager, and the message box. The
// two profile dialogs are in guicore/profile_dialogs.h.
//
// WgStatus results are 0 for success; WgRegKey results are nonzero for success.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clientcore/clientcore.h"
#include "registry/registry.h"
#include "window/cstring.h"

#define WG_API __attribute__((visibility("default")))

class CWnd;

using WgStatus = uint32_t;
inline constexpr WgStatus WG_STATUS_SUCCESS = 0;
inline constexpr WgStatus WG_STATUS_FAILURE = 1;
inline constexpr WgStatus WG_STATUS_NOT_SUPPORTED = 5;  // the radio does not tell
inline constexpr WgStatus WG_STATUS_NOT_READY = 11;     // the radio reports no network

// The settings key path under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
extern "C" WG_API const char16_t g_szSWRegPath[];

// The library object of WgLoadAPI: its second operation initialises, its third releases.
class WG_API WgApi {
public:
    virtual uint32_t GetVersion() = 0;
    virtual WgStatus Initialize() = 0;
    virtual void Release() = 0;

protected:
    ~WgApi() = default;
};
// The library object for version 0, null for any other.
extern "C" WG_API WgApi* WgLoadAPI(uint32_t version);

class WG_API WgRegKey {
public:
    WgRegKey() = default;
    ~WgRegKey();
    WgRegKey(const WgRegKey&) = delete;
    WgRegKey& operator=(const WgRegKey&) = delete;

    int OpenKey(HKEY root, const std::u16string& path);
    int OpenKeyForQueryOnly(HKEY root, const std::u16string& path);
    int CreateKey(HKEY root, const std::u16string& path);
    static int KeyFound(HKEY root, const std::u16string& path);
    int GetValue(const std::u16string& name, DWORD* value);
    int GetValue(const std::u16string& name, std::u16string* value);
    // The value's bytes in a new[] buffer the caller deletes; `length` in: at most that many
    // bytes are taken (0: any), out: the bytes given.
    int GetValue(const std::u16string& name, BYTE** bytes, DWORD* length);
    int SetValue(const std::u16string& name, DWORD value);
    int SetValue(const std::u16string& name, const std::u16string& value);
    int DeleteValue(const std::u16string& name);
    void CloseKey();

private:
    int Open(HKEY root, const std::u16string& path, REGSAM access, bool create);
    HKEY key_ = nullptr;
};

class WG_API WgHelper {
public:
    // The user's language (LC_ALL, LC_MESSAGES or LANG) as a Windows language identifier;
    // 0x0409 (English, United States) when it is not known.
    static uint16_t DetectLanguage();
    // The language's module: FOLDER/LLLL/BASE (LLLL the identifier in four hexadecimal digits),
    // loaded once; null when there is none.
    static HMODULE LoadLocaleDependentDll(uint16_t language, const std::u16string& baseName,
                                          const std::u16string& folder);
    // Two upper-case hexadecimal digits per byte and a terminating zero into `text`, which has
    // room for `room` bytes; the number of digits written (0 when they do not fit).
    static int Bin2Hex(const BYTE* bytes, size_t count, char* text, size_t room);
    // The client library's defaults with the name "New Profile".
    static WgStatus GetProfileDefaults(WcProfileData* data);
    // No logon integration exists here: 0.
    static int IfSingleSignOnSupported();
    // Adds to the groups every group that a stored profile names.
    static WgStatus SynchronizeGroupsAndStore(WcFastGroups* groups);
    // A message box of the window layer owned by `parent` (may be null); the caption and a text
    // given by id are strings of the resource chain. Answers the button pressed (IDYES 6, ...).
    static int ShowMessageBox(CWnd* parent, const CString& text, long captionId,
                              unsigned long style);
    static int ShowMessageBox(CWnd* parent, long textId, long captionId, unsigned long style);
    static std::u16string GetAuthenticationTypeString(uint32_t authentication);
    static std::u16string GetPowerSaveModeString(uint32_t mode);
    static std::u16string GetPowerLevelText(uint32_t level);
};

// The display settings of a monitor.
class WG_API WgMonitorState {
public:
    int GetDbm() const { return dbm_; }
    void SetDbm(int dbm) { dbm_ = dbm; }
    // Milliseconds between samples, at least 10.
    uint32_t GetRefreshInterval() const { return refresh_ms_; }
    void SetRefreshInterval(uint32_t ms) { refresh_ms_ = ms < 10 ? 10 : ms; }
    int GetCumulative() const { return cumulative_; }
    void SetCumulative(int cumulative) { cumulative_ = cumulative; }

private:
    int dbm_ = 0;
    uint32_t refresh_ms_ = 2000;
    int cumulative_ = 0;
};

// Connection modes.
enum WcConnectionMode : uint32_t {
    WC_CONNECTION_ADHOC = 0,
    WC_CONNECTION_INFRASTRUCTURE = 1,
};

// An adapter's monitor: a thread of its own reads the radio (clientcore's radio sample, radio
// state, adapter state, scan list, regulatory domain and counters) every refresh interval while
// monitoring runs and not paused; the getters answer the last sample in the texts the pages show.
// Getters answer WG_STATUS_NOT_READY before the first sample and, for what only an association
// has, while not associated; WG_STATUS_NOT_SUPPORTED for what the radio does not tell. Safe on
// any thread; Release stops the thread.
class WG_API WgAdapterMonitor {
public:
    WgStatus StartMonitoring();
    WgStatus PauseMonitoring();
    // Samples at once, then every interval.
    WgStatus ResumeMonitoring();
    void Release();
    WgStatus GetMonitorState(WgMonitorState* state);
    // A new interval takes effect at once (a sample now, the next after it); the cumulative flag
    // decides what the counters answer.
    WgStatus SetMonitorState(const WgMonitorState& state);

    WgStatus GetRSSI(int* rssi);  // dBm
    WgStatus GetSignalQuality(int* percent);
    // The noise floor in dB below 1 mW ("-%d dBm" shows it); not supported when the driver does
    // not tell.
    WgStatus GetNoiseFloor(int* noise);
    WgStatus GetRadioEnableStatus(int* state);  // WcDriverRadioState, 0 on
    WgStatus GetConnectionMode(uint32_t* mode);
    int IsAssociated();
    int Authenticated();
    WgStatus GetBssid(std::u16string* text);  // "02:00:00:00:01:01"
    // The networks of the last scan; `valid` nonzero when the driver answered the list.
    WgStatus GetBssidList(std::vector<WcBSSID>& list, int* valid);
    // The radio tells neither the access point's name nor its address: not supported.
    WgStatus GetAPName(std::u16string* text);
    WgStatus GetAPIPAddress(std::u16string* text);
    WgStatus GetNetworkName(std::u16string* text);
    WgStatus GetEncryptionType(std::u16string* text);  // "None", "WEP", "TKIP", "AES"
    // The time since the association began, as the samples saw it: "1:02:03" (hours unbounded).
    WgStatus GetUpTime(std::u16string* text);
    WgStatus GetChannel(std::u16string* text);  // "6"
    // The radio uses 20 MHz channels only: no extension channel (not supported).
    WgStatus GetExtChannel(std::u16string* text);
    WgStatus GetFrequency(std::u16string* text);  // "2.437 GHz"
    WgStatus GetExtFrequency(std::u16string* text);
    WgStatus GetFrequency5GhzEnable(int* enabled);
    WgStatus GetChannelWidthInfo(int* width);  // 1 20 MHz, 2 20/40 MHz
    // "65 Mbps", "5.5 Mbps"; "0 Mbps" without an association, and for the receive rate (the last
    // received frame's) before the first frame.
    WgStatus GetTxRate(std::u16string* text);
    WgStatus GetRxRate(std::u16string* text);
    WgStatus GetCKIP(std::u16string* text);            // the message integrity check: "None", "MIC"
    WgStatus GetQosInfo(int* qos);                     // nonzero: the association uses WMM
    WgStatus GetTransmitPower(std::u16string* text);   // not told by the radio
    WgStatus GetMIMOPowerSaveMode(int* mode);          // 1 on, 2 off (802.11n associations)
    WgStatus GetIsCckmEnabled(int* enabled);           // never: 0
    WgStatus GetIsMfpEnabled(int* enabled);            // never: 0
    WgStatus GetRegulatoryDomain(uint32_t* domain);    // WC_REGULATORY_DOMAIN_*
    WgStatus GetSignalStrength(std::u16string* text);  // "-50 dBm" or "90%"
    WgStatus GetLinkStatus(std::u16string* text);      // "Associated" or "Not Associated"
    WgStatus GetCurrentNetworkType(std::u16string* text);  // "Infrastructure" or "Ad Hoc"
    // The association's mode: "802.11a", "802.11b", "802.11g", "802.11an" or "802.11gn".
    WgStatus GetWirelessMode(std::u16string* text);
    WgStatus GetSmeStatus(uint32_t* state);  // the adapter's WcAdapterState
    // The driver's counters: totals since the adapter arrived when the monitor state is
    // cumulative, else the counts since the monitor's first sample.
    WgStatus GetDriverStatistics(WcDriverStatistics* statistics);
    WgStatus GetDriverStatisticsData2(WcDriverStatisticData2* data);
    // Samples taken since monitoring started; waiting returns once more than `count` were taken
    // (false after `timeout_ms` without).
    uint64_t GetSampleCount();
    bool WaitForSampleAfter(uint64_t count, uint32_t timeout_ms);

private:
    friend class WgAdapterMonitorManager;
    // One reading of everything the getters answer.
    struct Reading {
        WcRadioSample radio;
        bool radioRead = false;
        int32_t radioState = -1;
        std::optional<uint32_t> adapterState;
        std::optional<std::vector<WcBSSID>> networks;
        std::optional<uint32_t> domain;
        std::optional<WcDriverStatistics> statistics;
        std::optional<WcDriverStatisticData2> data2;
    };

    explicit WgAdapterMonitor(WcAdapter* adapter);
    ~WgAdapterMonitor();
    void Run();
    void Sample();
    Reading Read();
    template <typename Answer>
    WgStatus Answered(Answer answer);
    template <typename Answer>
    WgStatus AnsweredAssociated(Answer answer);
    uint32_t AssociationMode() const;

    WcAdapter* const adapter_;  // one reference held
    WcAdapterDriver* driver_ = nullptr;
    bool ht_ = false;  // the adapter does 802.11n
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    WgMonitorState state_;
    Reading last_;
    bool sampled_ = false;
    std::chrono::steady_clock::time_point associated_since_;
    std::optional<WcDriverStatistics> base_statistics_;  // the first counters read
    std::optional<WcDriverStatisticData2> base_data2_;
    bool running_ = false;
    bool paused_ = false;
    bool stop_ = false;
    uint64_t wakes_ = 0;  // a resume or new state: the sampling thread stops waiting
    uint64_t samples_ = 0;
    std::thread thread_;
};

class WG_API WgAdapterMonitorManager {
public:
    static WgAdapterMonitorManager* GetAdapterMonitorManager();
    // A new monitor for the adapter (which it references until its Release).
    WgStatus GetAdapterMonitor(WcAdapter* adapter, WgAdapterMonitor** monitor);
};

// A service of the service control manager.
class WG_API WgWindowsService {
public:
    explicit WgWindowsService(std::u16string name) : name_(std::move(name)) {}
    // The manager opens (connect) and knows the service.
    int IsInstalled() const;
    int IsRunning() const;
    const std::u16string& Name() const { return name_; }

private:
    std::u16string name_;
};

// The operating system's zero-configuration service and whether it controls an adapter: the
// service runs and the adapter's zero-configuration flag (clientcore's "ZeroConfig", on unless
// switched off) is set.
class WG_API WgZeroConfig : public WgWindowsService {
public:
    explicit WgZeroConfig(std::u16string serviceName) : WgWindowsService(std::move(serviceName)) {}
    WgStatus IsEnabled(WcAdapter* adapter, int* enabled) const;
    WgStatus SetEnabled(WcAdapter* adapter, int enabled) const;
};
