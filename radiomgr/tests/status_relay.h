// Test support: the adapter's status events delivered to one window as the client-library layer
// delivers them to the main sheet, which hands them to the network-managed test dialog: the
// registered message "AdapterStatusEvent", sent from the library's thread with wParam the type and
// lParam the adapter or associate status text (the program's texts 33308 to 33318), the SSID text
// of 2053 and 2054, or the request's value; a message-display request arrives as 2050 and 2049.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "clientcore/clientcore.h"
#include "vn_app_config.h"
#include "win32/text.h"
#include "window/afxwin.h"

class StatusRelay : public WcAdapterStatusSink {
public:
    explicit StatusRelay(WcAdapter* adapter) : adapter_(adapter) {
        adapter_->RegisterStatusEvents(WC_EVENT_ALL, this, 0);
    }
    // On the user-interface thread. Unregistering waits for a call under way, and a call sending
    // to the window waits for this thread: such sends are handled here first, and no later call
    // sends (it reads the cleared target after counting itself).
    ~StatusRelay() {
        target_.store(nullptr);
        MSG message;
        while (sending_.load() > 0) {
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // handles the messages sent
            std::this_thread::yield();
        }
        adapter_->UnregisterStatusEvents(this, 0);
    }
    void SetTarget(HWND window) { target_.store(window); }

    void OnAdapterStatusEvent(WcAdapterStatusEvent event) override {
        if (event.type == WC_EVENT_ADAPTER_STATUS && event.data <= 4) {
            CString pattern;
            pattern.LoadString(33308 + event.data);
            std::u16string name;
            event.adapter->GetName(&name);
            const std::u16string text = FormatWide(pattern.str().c_str(), name.c_str());
            Send(event.type, reinterpret_cast<LPARAM>(text.c_str()));
        } else if (event.type == WC_EVENT_ASSOCIATE_STATUS && event.data <= 1) {
            CString text;
            text.LoadString(33317 + event.data);
            Send(event.type, reinterpret_cast<LPARAM>(text.str().c_str()));
        } else if (event.type == 2049) {
            Send(2050, event.data);
            Send(2049, event.data);
        } else if (event.type == 2053 || event.type == 2054) {
            Send(event.type, reinterpret_cast<LPARAM>(event.extra.c_str()));
        } else if (event.type >= 2048 && event.type <= 2058) {
            Send(event.type, event.data);
        }
    }

private:
    void Send(uint32_t type, LPARAM value) {
        ++sending_;
        if (HWND target = target_.load()) {
            SendMessageW(target, VnAdapterStatusEventMessage(), type, value);
        }
        --sending_;
    }
    WcAdapter* const adapter_;
    std::atomic<HWND> target_{nullptr};
    std::atomic<int> sending_{0};  // calls inside Send
};
