/*
 * Turns WMI's NDIS notifications into window messages. Each object is rendered as text and matched
 * by class name, then the live wired state is asked and the message posted only when both agree.
 * Both callbacks report success whatever happens, so no error or exception reaches WMI.
 */
#include "vn_lan_event_sink.h"

#include <string_view>

#include "com/bstr.h"
#include "vn_wired_lan.h"
#include "window/user.h"

namespace {

// The classes in the order they are looked for, and the wired state each reports.
struct NdisClass {
    std::u16string_view name;
    bool connected;
};
constexpr NdisClass kClasses[] = {
    {u"MSNdis_StatusMediaDisconnect", false},
    {u"MSNdis_NotifyAdapterRemoval", false},
    {u"MSNdis_StatusMediaConnect", true},
    {u"MSNdis_NotifyAdapterArrival", true},
};

}  // namespace

HRESULT VnLanEventSink::Indicate(LONG count, IWbemClassObject** objects) try {
    for (LONG i = 0; objects != nullptr && i < count; ++i) {
        ComBstr text;
        if (objects[i] == nullptr || objects[i]->GetObjectText(0, text.Put()) != WBEM_S_NO_ERROR) {
            continue;
        }
        const std::u16string_view view = text.View();
        for (const NdisClass& each : kClasses) {
            if (view.find(each.name) == std::u16string_view::npos) {
                continue;
            }
            // With two wired links, a disconnect on one finds the other still up and posts
            // nothing.
            if (VnIsWiredLanConnected() == each.connected) {
                PostMessageW(owner_, WM_VN_LAN_STATUS, each.connected ? 1 : 0, 0);
            }
            break;
        }
    }
    return WBEM_S_NO_ERROR;
} catch (...) {
    return WBEM_S_NO_ERROR;
}

HRESULT VnLanEventSink::SetStatus(LONG, HRESULT, BSTR, IWbemClassObject*) {
    return WBEM_S_NO_ERROR;
}
