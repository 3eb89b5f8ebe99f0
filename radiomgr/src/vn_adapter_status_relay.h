// The adapter's status events as the utility's windows receive them: the registered message
// "AdapterStatusEvent", sent (synchronously) with wParam the event type and lParam the event's
// text or value. The relay is the adapter's status sink: on the client library's thread it turns
// adapter status (1) and associate status (4) into their texts and passes the diagnostic channel's
// requests (2048 to 2058) with their value, or the SSID text for 2053 and 2054; a message-display
// request (2049) arrives as 2050 and then 2049.
#pragma once

#include <atomic>
#include <string>

#include "clientcore/clientcore.h"
#include "window/types.h"

// The number of the registered message "AdapterStatusEvent".
UINT VnAdapterStatusEventMessage();

class VnAdapterStatusRelay : public WcAdapterStatusSink {
public:
    // Registers with the adapter; the events go to no window until SetTarget.
    explicit VnAdapterStatusRelay(WcAdapter* adapter);
    // Unregisters; call it on the user-interface thread only while no event is being sent (the
    // library waits for a call in progress, which waits for that thread).
    ~VnAdapterStatusRelay();
    VnAdapterStatusRelay(const VnAdapterStatusRelay&) = delete;
    VnAdapterStatusRelay& operator=(const VnAdapterStatusRelay&) = delete;

    // Any thread: the window the events go to (null: none).
    void SetTarget(HWND window) { target_.store(window); }

    void OnAdapterStatusEvent(WcAdapterStatusEvent event) override;

private:
    void Send(uint32_t type, LPARAM value);

    WcAdapter* const adapter_;
    std::atomic<HWND> target_{nullptr};
};
