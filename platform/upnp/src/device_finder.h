// The class UPnPDeviceFinder: a synchronous SSDP search, then every answering device's
// description fetched at once, so that a search ends within the search window plus one timeout.
#pragma once

#include "com/object_base.h"
#include "upnp/upnp.h"

namespace upnp {

class DeviceFinder final : public ComObject<DeviceFinder, IUPnPDeviceFinder> {
public:
    HRESULT FindByType(BSTR type, DWORD flags, IUPnPDevices** devices) override;
    HRESULT CreateAsyncFind(BSTR type, DWORD flags, IUnknown* callback, LONG* find) override;
    HRESULT StartAsyncFind(LONG find) override;
    HRESULT CancelAsyncFind(LONG find) override;
    HRESULT FindByUDN(BSTR udn, IUPnPDevice** device) override;

private:
    friend class ComObject<DeviceFinder, IUPnPDeviceFinder>;
    DeviceFinder() = default;
};

}  // namespace upnp
