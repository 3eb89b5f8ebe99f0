// A wireless adapter of the driver as the library presents it: its identity, its state as the
// radio reports it, the driver queries and the configuration (active profile, automatic
// selection), which lives in the registry under the adapter's name. One object serves as the
// adapter, its driver and its configuration.
//
// The adapter's message reader takes media connect and disconnect from the driver and posts the
// state change and the status events to the library's event thread. Reference counted: the
// adapter manager holds one reference while the adapter is present, each GetAdapter hands out
// one more. Safe on any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "clientcore/clientcore.h"
#include "driver_channel.h"
#include "event_dispatcher.h"
#include "message_reader.h"
#include "scan_list.h"
#include "sink_list.h"

namespace clientcore {

class ProfileManager;

class Adapter final : public WcAdapter, public WcAdapterDriver, public WcAdapterConfig {
public:
    // Called on the event thread after a state change, with the adapter.
    using StateListener = std::function<void(Adapter&)>;

    Adapter(const driver::AdapterEntry& entry, AdapterChannel channel,
            std::shared_ptr<EventDispatcher> events, ProfileManager& profiles,
            StateListener stateChanged);
    ~Adapter();

    void AddRef() { references_.fetch_add(1); }
    // A reference that releases itself, for events posted to the event thread: one that is
    // dropped unrun (the root going) still releases. The last release may fall on any thread,
    // the adapter's reader's included.
    std::shared_ptr<Adapter> Hold();
    const std::u16string& Name() const { return entry_.name; }
    // The driver removed the adapter: its state becomes WC_ADAPTER_STATE_REMOVED, and its status
    // sinks hear the adapter status "removed".
    void MarkRemoved();

    // WcAdapter
    WcStatus GetName(std::u16string* name) override;
    WcStatus GetMacAddress(WuMacAddress* mac) override;
    WcStatus GetState(uint32_t* state) override;
    WcStatus GetIpInfo(WcIpInfo** info) override;
    WcStatus GetAdapterConfig(WcAdapterConfig** config, int reserved) override;
    WcStatus GetAdapterDriver(WcAdapterDriver** driver, int reserved) override;
    WcStatus SetZeroConfigEnabled(int enabled) override;
    WcStatus RegisterStatusEvents(uint32_t mask, WcAdapterStatusSink* sink, int reserved) override;
    WcStatus UnregisterStatusEvents(WcAdapterStatusSink* sink, int reserved) override;
    void Release() override;
    WcStatus SetActiveSupplicant(uint32_t type) override;
    WcStatus SetDiagnosticChannel(int enable, const std::u16string& profileName,
                                  int seconds) override;
    uint32_t GetStatusValue() override;

    // WcAdapterDriver
    WcStatus GetDriverFilePath(std::u16string* path) override;
    WcStatus GetDriverFileTimes(FILETIME* created, FILETIME* modified, FILETIME* accessed) override;
    WcStatus GetDriverFileVersionStr(std::u16string* version) override;
    uint32_t QueryDriverValue() override;
    WcStatus GetSerialNumber(std::u16string* serial) override;
    WcStatus GetSSID(std::u16string* ssid) override;
    WcStatus RefreshBSSISList() override;
    WcStatus GetDeviceInfo(WcDeviceInfo* info) override;
    WcStatus GetCountry(std::u16string* country) override;
    WcStatus GetAuthAlgorithm(uint32_t* algorithm) override;
    WcStatus GetRadioState(int32_t* state) override;
    WcStatus SetRadioState(int32_t state) override;
    WcStatus GetQosSupport() override;
    uint32_t SignalStrength(int32_t rssi) override;
    WcStatus GetRadioSample(WcRadioSample* sample) override;
    WcStatus GetBssidList(std::vector<WcBSSID>* list) override;
    WcStatus GetStatistics(WcDriverStatistics* statistics) override;
    WcStatus GetStatisticsData2(WcDriverStatisticData2* data) override;
    WcStatus GetRegulatoryDomain(uint32_t* domain) override;

    // WcAdapterConfig
    WcStatus IsAPSActive(int* active) override;
    WcStatus EnableAPS(int enable) override;
    WcStatus GetActiveProfileName(std::u16string* name) override;
    WcStatus SetActiveProfile(WcProfile* profile, int mode) override;
    WcStatus SetActiveProfile(const std::u16string& name, int mode) override;
    WcStatus ClearCachedCredentials(WcProfile* profile) override;
    WcStatus GetProfileDisableStatus(WcProfile* profile, int* disabled) override;
    WcStatus GetAPSProfileCount(int* count) override;
    WcStatus GetAPSProfileName(int index, std::u16string* name) override;
    WcStatus CheckAutoSelectable(WcProfile* profile) override;
    WcStatus SetAPSOrder(WcProfile* const* profiles, int count) override;

private:
    void TakeMessage(driver::ByteView message);
    void MediaChanged(bool connected);
    void AuthenticationFailed();
    void PostStatus(uint32_t type, uint32_t data, std::u16string extra = {});
    // Joins the profile's network and makes it the active profile.
    WcStatus Activate(const WcProfileData& data);
    // Joins the profile's network through the radio's association.
    WcStatus Join(const WcProfileData& data);
    std::vector<std::u16string> ApsOrder() const;
    std::vector<ScanEntry> ScanList() const;
    // The maker's regulatory answer: the country's letters and the domain.
    std::optional<driver::Bytes> Regulatory() const;
    void SelectAutomatically();

    std::atomic<int> references_{1};
    const driver::AdapterEntry entry_;
    const AdapterChannel channel_;
    std::shared_ptr<EventDispatcher> events_;
    ProfileManager& profiles_;
    const StateListener state_changed_;
    SinkList<WcAdapterStatusSink> sinks_;

    mutable std::mutex mutex_;
    uint32_t state_ = WC_ADAPTER_STATE_DISCONNECTED;  // guarded by mutex_
    int32_t radio_ = WC_RADIO_ON;                     // guarded by mutex_

    // Last: stopped first when the adapter goes.
    std::unique_ptr<MessageReader> reader_;
};

}  // namespace clientcore
