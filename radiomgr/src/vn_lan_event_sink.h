// VnLanEventSink: the WMI sink of the wired-LAN rule. Each NDIS notification object it is given is
// turned into WM_APP+0x8C for the owner window (wParam 1: a wired link is connected, 0: none is),
// posted by window handle, so a notification that arrives while the window goes posts to nothing.
// Called on WMI's threads.
#pragma once

#include "com/object_base.h"
#include "lanwatch/wbem.h"
#include "window/types.h"

inline constexpr UINT WM_VN_LAN_STATUS = WM_APP + 0x8C;

class VnLanEventSink : public ComObject<VnLanEventSink, IWbemObjectSink> {
public:
    // Posts WM_VN_LAN_STATUS for the first object of a connect or arrival class while a wired
    // link is connected, or of a disconnect or removal class while none is; others post nothing.
    HRESULT Indicate(LONG count, IWbemClassObject** objects) override;
    HRESULT SetStatus(LONG flags, HRESULT result, BSTR parameter,
                      IWbemClassObject* object) override;

private:
    friend class ComObject<VnLanEventSink, IWbemObjectSink>;
    explicit VnLanEventSink(HWND owner) : owner_(owner) {}
    const HWND owner_;
};
