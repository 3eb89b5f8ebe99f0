// The available-networks dialog's host over the client library: the current adapter's scan list,
// connection, capabilities and profiles, and the utility's settings in the registry.
#pragma once

#include "vn_profile_helper.h"
#include "vn_site_survey_host.h"

class VnClientSurveyHost : public VnSiteSurveyHost {
public:
    // The noise floor the signal in dB is measured against (the radio reports dBm).
    static constexpr int32_t kNoiseFloorDbm = -95;

    // `client` and `adapter` (either may be null) stay the caller's.
    VnClientSurveyHost(Clientcore* client, WcAdapter* adapter)
        : client_(client), adapter_(adapter) {}

    bool HasMonitor() override;
    void GetBssidList(std::vector<VnNetwork>& list, int* valid) override;
    VnCurrentConnection GetCurrentConnection() override;
    int GetDbm() override { return dbm_; }
    WcCapabilities GetCapabilities() override;
    int TestSecondCapability(const WcCapabilities& capabilities) override;
    WcProfile* GetActiveProfile() override;
    bool SetActiveProfile(WcProfile* profile) override;
    bool ProfileCreationAllowed() override;
    int RadioTest() override;
    uint32_t ActiveClientSoftware() override;
    WcProfile* FindProfile(const std::u16string& ssid, uint32_t network_type) override;
    int CheckProfile(WcProfile* profile) override;

    // The display state's choice of decibels (the monitor's GetDbm).
    int dbm_ = 0;

private:
    VnProfileHelper Profiles() const;
    WcAdapterDriver* Driver();
    WcAdapterConfig* Config();

    Clientcore* const client_;
    WcAdapter* const adapter_;
};
