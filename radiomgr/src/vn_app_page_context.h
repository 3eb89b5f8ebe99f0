// The pages' context in the program: the client-library layer's process-wide objects, policies
// and wrappers (VnAppConfig), the profile checks and the utility's trace. The layer is looked up
// at each call, as it is created and deleted around the sheet. User-interface thread only.
#pragma once

#include "vn_page_context.h"

class VnAppPageContext : public VnPageContext {
public:
    Clientcore* Root() override;
    WcProfileManager* ProfileManager() override;
    WcUtility* Utility() override;
    WcAdapter* Adapter() override;
    WcAdapterDriver* Driver() override;
    WcAdapterConfig* Config() override;
    WgAdapterMonitor* Monitor() override;

    DWORD GetPolicy(int index) override;
    DWORD GetVendor() override;
    DWORD GetActiveSuppType() override;
    DWORD SetDisableOnLAN(DWORD value) override;

    BOOL GetActiveProfileName(std::u16string* name) override;
    BOOL GetActiveProfile(WcProfile** profile) override;
    BOOL SetActiveProfile(WcProfile* profile, int mode) override;
    BOOL ClearCachedCredentials(WcProfile* profile) override;
    BOOL GetIPAddress(std::u16string* text) override;
    BOOL GetCountry(std::u16string* country) override;
    BOOL GetRadioState(int32_t* state) override;
    BOOL GetAuthAlgorithm(uint32_t* algorithm) override;
    BOOL GetDeviceInfo(WcDeviceInfo* info) override;
    BOOL SignalStrength(int32_t rssi, uint32_t* level) override;
    BOOL GetQosSupport() override;
    BOOL IsDriverUp() override;
    int GetActiveProfileIndex() override;
    int IsAdapterNotReady() override;
    BOOL HasExtendedCapability() override;

    int CheckProfileCompatibility(WcProfile* profile, WcAdapter* adapter) override;
    std::u16string GetCountryName(const std::u16string& code) override;
    void TraceLine(const std::u16string& line) override;
    // The available-networks dialog (vn_app_page_context_networks.cpp).
    void RunAvailableNetworks(VnNetworkRequest* request) override;
};
