// What the available-networks dialog reads of the current adapter and the utility's settings, and
// the two requests it makes (activate a profile, rescan). The application's client-library layer
// answers it; tests may replace single answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clientcore/clientcore.h"
#include "window/cstring.h"

// One network of the adapter's last scan, the fields the dialog uses.
struct VnNetwork {
    WuMacAddress mac;
    std::u16string ssid;
    uint32_t privacy = 0;         // nonzero: encrypted
    int32_t signal = 0;           // dB
    uint32_t infrastructure = 1;  // 0 ad hoc; any other value counts as infrastructure
    int32_t xr = 0;               // above 0: an XR network
    uint32_t super = 0;
    uint32_t wireless_mode = 0;  // one bit value
    uint32_t channel = 0;
    double frequency = 0;
    uint32_t ht_flags = 0;  // bit 0x80000 with a nonzero ht_value: 802.11n
    uint32_t ht_value = 0;
};

// The current connection in the texts the rows compare with.
struct VnCurrentConnection {
    CString bssid;
    CString channel;
    CString network_name;
};

class VnSiteSurveyHost {
public:
    virtual ~VnSiteSurveyHost() = default;

    // Whether the adapter has a monitor; without one the dialog shows nothing and reads nothing.
    virtual bool HasMonitor() = 0;
    // The networks of the last scan; `valid` nonzero when the list is.
    virtual void GetBssidList(std::vector<VnNetwork>& list, int* valid) = 0;
    virtual VnCurrentConnection GetCurrentConnection() = 0;
    // Nonzero: signal values in decibels rather than percent.
    virtual int GetDbm() = 0;
    // The capability record of the current adapter (zeroed when there is none).
    virtual WcCapabilities GetCapabilities() = 0;
    // The further capability test of the record's word at byte 24.
    virtual int TestSecondCapability(const WcCapabilities& capabilities) = 0;

    // The active profile, or null.
    virtual WcProfile* GetActiveProfile() = 0;
    virtual bool SetActiveProfile(WcProfile* profile) = 0;
    // "EnableProfileManagement" and "UserCreateProfile" both set.
    virtual bool ProfileCreationAllowed() = 0;
    // Nonzero unless an adapter is present and its radio is on.
    virtual int RadioTest() = 0;
    // 0 this utility, 1 the zero-configuration service, 2 another vendor's tool.
    virtual uint32_t ActiveClientSoftware() = 0;
    // The first profile of that network type naming the SSID as one of its three, or null.
    virtual WcProfile* FindProfile(const std::u16string& ssid, uint32_t network_type) = 0;
    // 0 the profile fits the driver and the location, 1 its security type does not fit the
    // driver, 2 its wireless mode does not fit the location.
    virtual int CheckProfile(WcProfile* profile) = 0;
};
