// VnPageContext: what the main sheet's pages and their dialogs need of the utility's
// client-library layer: the shared objects of the current adapter (each may be null: no adapter,
// or a library call failed), the policy values, and the wrappers that trace a failed call. The
// program's layer implements it; the pages' tests implement it over the real client library.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "clientcore/clientcore.h"
#include "guicore/guicore.h"
#include "vn_app_config.h"  // the policy indexes of GetPolicy

// What the available-networks dialog asks of the profile page: edit a profile that does not fit
// (the reason, 1 or 2, is the editor's start page), create one for a network, or both.
struct VnNetworkRequest {
    bool modify = false;
    WcProfile* modifyProfile = nullptr;
    int modifyReason = 0;
    bool create = false;
    std::u16string createSsid;
    uint32_t createInfrastructure = 1;  // 1 infrastructure, 0 ad hoc
};

class VnPageContext {
public:
    virtual ~VnPageContext() = default;
    // The library's objects.
    virtual Clientcore* Root() = 0;
    virtual WcProfileManager* ProfileManager() = 0;
    virtual WcUtility* Utility() = 0;
    virtual WcAdapter* Adapter() = 0;
    virtual WcAdapterDriver* Driver() = 0;
    virtual WcAdapterConfig* Config() = 0;
    virtual WgAdapterMonitor* Monitor() = 0;

    // Policies and settings.
    virtual DWORD GetPolicy(int index) = 0;
    virtual DWORD GetVendor() = 0;
    virtual DWORD GetActiveSuppType() = 0;
    // Stores the wired-LAN rule (policy 13 and the user's "DisableOnLAN"); answers the value.
    virtual DWORD SetDisableOnLAN(DWORD value) = 0;

    // Wrappers: nonzero for success; a failure writes its trace line.
    virtual BOOL GetActiveProfileName(std::u16string* name) = 0;
    virtual BOOL GetActiveProfile(WcProfile** profile) = 0;
    virtual BOOL SetActiveProfile(WcProfile* profile, int mode) = 0;
    virtual BOOL ClearCachedCredentials(WcProfile* profile) = 0;
    virtual BOOL GetIPAddress(std::u16string* text) = 0;
    virtual BOOL GetCountry(std::u16string* country) = 0;
    virtual BOOL GetRadioState(int32_t* state) = 0;
    virtual BOOL GetAuthAlgorithm(uint32_t* algorithm) = 0;
    virtual BOOL GetDeviceInfo(WcDeviceInfo* info) = 0;
    virtual BOOL SignalStrength(int32_t rssi, uint32_t* level) = 0;
    virtual BOOL GetQosSupport() = 0;
    virtual BOOL IsDriverUp() = 0;
    // The active profile's position in the profile manager's walk, -1 when none.
    virtual int GetActiveProfileIndex() = 0;
    // 1 without an adapter or with its radio off, else 0.
    virtual int IsAdapterNotReady() = 0;
    virtual BOOL HasExtendedCapability() = 0;

    // Profile checks and lookups: -1 no profile, 0 fits, 1 security type not valid with the
    // driver, 2 wireless mode not valid here; a country code's name.
    virtual int CheckProfileCompatibility(WcProfile* profile, WcAdapter* adapter) = 0;
    virtual std::u16string GetCountryName(const std::u16string& code) = 0;

    // One line of the utility's trace.
    virtual void TraceLine(const std::u16string& line) = 0;

    // Runs the available-networks dialog and answers what the user asked of the profile page.
    virtual void RunAvailableNetworks(VnNetworkRequest* request) = 0;
};

// Whether the context's adapter is an 802.11n one (false without an adapter or a readable
// capability record): the status page and its advanced dialog show the extension-channel rows
// for it.
inline bool VnAdapterSupportsN(VnPageContext& context) {
    WcUtility* utility = context.Utility();
    WcCapabilities capabilities;
    return context.Adapter() != nullptr && utility != nullptr &&
           utility->GetCapabilities(context.Adapter(), &capabilities) == WC_STATUS_SUCCESS &&
           utility->IsCapabilityN(capabilities) != 0;
}
