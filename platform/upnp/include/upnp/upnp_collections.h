// The collections and the enumerator that the control point and its scripted fake share: devices
// by UDN, services by service id, each enumerated as VT_DISPATCH elements.
#pragma once

#include <vector>

#include "com/enum_variant.h"
#include "com/object_base.h"
#include "upnp/upnp.h"

namespace upnp {

// IEnumVARIANT over a fixed list of objects, handed out as VT_DISPATCH with a reference each.
class VariantEnumerator final : public ComObject<VariantEnumerator, IEnumVARIANT> {
public:
    HRESULT Next(ULONG count, VARIANT* elements, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** copy) override;

private:
    friend class ComObject<VariantEnumerator, IEnumVARIANT>;
    explicit VariantEnumerator(std::vector<ComPtr<IDispatch>> items) : items_(std::move(items)) {}

    const std::vector<ComPtr<IDispatch>> items_;
    size_t next_ = 0;  // touched by the enumerator's one user only, as on Windows
};

class DeviceCollection final : public ComObject<DeviceCollection, IUPnPDevices> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(LPUNKNOWN* enumerator) override;
    HRESULT get_Item(BSTR udn, IUPnPDevice** device) override;

private:
    friend class ComObject<DeviceCollection, IUPnPDevices>;
    explicit DeviceCollection(std::vector<ComPtr<IUPnPDevice>> devices)
        : devices_(std::move(devices)) {}

    const std::vector<ComPtr<IUPnPDevice>> devices_;
};

class ServiceCollection final : public ComObject<ServiceCollection, IUPnPServices> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(LPUNKNOWN* enumerator) override;
    HRESULT get_Item(BSTR id, IUPnPService** service) override;

private:
    friend class ComObject<ServiceCollection, IUPnPServices>;
    explicit ServiceCollection(std::vector<ComPtr<IUPnPService>> services)
        : services_(std::move(services)) {}

    const std::vector<ComPtr<IUPnPService>> services_;
};

}  // namespace upnp
