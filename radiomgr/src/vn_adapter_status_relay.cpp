// VnAdapterStatusRelay.
#include "vn_adapter_status_relay.h"

#include "network_test_ids.h"
#include "win32/text.h"
#include "window/afxwin.h"

namespace {

constexpr UINT kAdapterStatusTexts = 33308;    // 33308 to 33312 by data
constexpr UINT kAssociateStatusTexts = 33317;  // 33317 and 33318

bool IsDiagnosticRequest(uint32_t type) {
    return type >= 2048 && type <= 2058;
}

}  // namespace

UINT VnAdapterStatusEventMessage() {
    // Set on the first call and kept. The relay's constructor makes a call before it registers the
    // sink, so the number exists before an event can arrive.
    static const UINT message = RegisterWindowMessageW(u"AdapterStatusEvent");
    return message;
}

VnAdapterStatusRelay::VnAdapterStatusRelay(WcAdapter* adapter) : adapter_(adapter) {
    VnAdapterStatusEventMessage();
    if (adapter_ != nullptr) {
        adapter_->RegisterStatusEvents(WC_EVENT_ALL, this, 0);
    }
}

VnAdapterStatusRelay::~VnAdapterStatusRelay() {
    // Cleared before unregistering, so an event that comes in meanwhile finds no window and is
    // dropped in Send.
    target_.store(nullptr);
    if (adapter_ != nullptr) {
        adapter_->UnregisterStatusEvents(this, 0);
    }
}

void VnAdapterStatusRelay::Send(uint32_t type, LPARAM value) {
    // One load serves both the test and the send, so a SetTarget on another thread cannot put a
    // null between them.
    if (HWND target = target_.load()) {
        SendMessageW(target, VnAdapterStatusEventMessage(), type, value);
    }
}

void VnAdapterStatusRelay::OnAdapterStatusEvent(WcAdapterStatusEvent event) {
    // Values 0 to 4 pick strings 33308 to 33312; a larger value matches no branch below and is
    // dropped.
    if (event.type == WC_EVENT_ADAPTER_STATUS && event.data <= 4) {
        CString pattern;
        pattern.LoadString(kAdapterStatusTexts + event.data);
        std::u16string name;
        if (event.adapter != nullptr) {
            event.adapter->GetName(&name);
        }
        const std::u16string text = FormatWide(pattern.str().c_str(), name.c_str());
        // The text is a local, so its pointer holds just until the synchronous send returns; a
        // receiver that keeps the text must copy it.
        Send(event.type, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (event.type == WC_EVENT_ASSOCIATE_STATUS && event.data <= 1) {
        CString text;
        text.LoadString(kAssociateStatusTexts + event.data);
        Send(event.type, reinterpret_cast<LPARAM>(text.str().c_str()));
    } else if (event.type == 2049) {
        Send(2050, event.data);
        Send(2049, event.data);
    } else if (event.type == 2053 || event.type == 2054) {
        Send(event.type, reinterpret_cast<LPARAM>(event.extra.c_str()));
    } else if (IsDiagnosticRequest(event.type) && event.type != 2050 && event.type != 2057) {
        // A 2050 from the adapter itself is dropped, as is 2057; windows see 2050 just ahead of a
        // 2049.
        Send(event.type, event.data);
    }
}
