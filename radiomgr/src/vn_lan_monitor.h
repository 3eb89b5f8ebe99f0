// VnLanMonitor: the wired-LAN rule of the main sheet. While active it subscribes to WMI's NDIS
// notifications ("ROOT\WMI"); its sink posts WM_VN_LAN_STATUS to the owner window, whose handler
// calls OnLanStatusChange, which switches the radio off while a wired link is connected and on
// again when the link goes, through the owner's radio command. User-interface thread only, except
// the sink.
#pragma once

#include <cstdint>

#include "com/com_ptr.h"
#include "lanwatch/wbem.h"
#include "vn_lan_event_sink.h"

// What the rule needs of the sheet.
class VnLanMonitorHost {
public:
    // The current adapter's radio state (0 on; 1, 2 or 3 off); false when it cannot be read.
    virtual bool ReadRadioState(int32_t* state) = 0;
    // The sheet's radio command: switches the radio on when it is off and off when it is on.
    virtual void SwitchRadio() = 0;
    virtual void Trace(const char16_t* line) = 0;

protected:
    ~VnLanMonitorHost() = default;
};

class VnLanMonitor {
public:
    VnLanMonitor(VnLanMonitorHost& host, HWND owner) : host_(host), owner_(owner) {}
    ~VnLanMonitor();
    VnLanMonitor(const VnLanMonitor&) = delete;
    VnLanMonitor& operator=(const VnLanMonitor&) = delete;

    // Subscribes (deactivating first when active) and applies the wired state at once; 0 when
    // subscribed, 1 on any failure, which leaves monitoring off.
    int Activate();
    // Cancels the subscription; returns once no notification is being delivered. 0.
    int Deactivate();
    bool IsActive() const { return services_.Get() != nullptr; }
    // The owner's handler of WM_VN_LAN_STATUS: a connected wired link switches a radio that is on
    // off; a lost one switches the radio on again when the rule switched it off. 0.
    int OnLanStatusChange(WPARAM connected);
    // Switching the rule off: deactivates and gives back the radio the rule switched off.
    void Stop();

private:
    bool InitializeCom();
    int Fail(const char16_t* line);
    bool Subscribe();
    // Cancels the queries (waiting for a call of the sink in progress) and drops every object.
    void Unsubscribe();
    bool RadioIsOn();

    VnLanMonitorHost& host_;
    const HWND owner_;
    bool com_initialized_ = false;
    bool radio_switched_off_ = false;  // by this rule, since the wired link came
    ComPtr<IWbemLocator> locator_;
    ComPtr<IWbemServices> services_;
    ComPtr<IUnsecuredApartment> apartment_;
    ComPtr<IUnknown> stub_;
    ComPtr<VnLanEventSink> sink_;
    ComPtr<IWbemObjectSink> stub_sink_;
};
