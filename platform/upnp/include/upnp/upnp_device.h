// A device as the control point hands it out, made from what its description says and the
// services it offers; the control point and its scripted fake share it. Immutable once made.
#pragma once

#include <string>
#include <vector>

#include "com/object_base.h"
#include "upnp/upnp.h"

namespace upnp {

// The texts of a device description's <device> element.
struct DeviceRecord {
    std::u16string udn;
    std::u16string type;
    std::u16string friendly_name;
    std::u16string manufacturer;
    std::u16string manufacturer_url;
    std::u16string model_name;
    std::u16string model_number;
    std::u16string model_description;
    std::u16string model_url;
    std::u16string serial_number;
    std::u16string upc;
    std::u16string presentation_url;
};

class Device final : public ComObject<Device, IUPnPDevice> {
public:
    HRESULT get_IsRootDevice(VARIANT_BOOL* root) override;
    HRESULT get_RootDevice(IUPnPDevice** root) override;
    HRESULT get_ParentDevice(IUPnPDevice** parent) override;
    HRESULT get_HasChildren(VARIANT_BOOL* children) override;
    HRESULT get_Children(IUPnPDevices** children) override;
    HRESULT get_UniqueDeviceName(BSTR* udn) override;
    HRESULT get_FriendlyName(BSTR* name) override;
    HRESULT get_Type(BSTR* type) override;
    HRESULT get_PresentationURL(BSTR* url) override;
    HRESULT get_ManufacturerName(BSTR* name) override;
    HRESULT get_ManufacturerURL(BSTR* url) override;
    HRESULT get_ModelName(BSTR* name) override;
    HRESULT get_ModelNumber(BSTR* number) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT get_ModelURL(BSTR* url) override;
    HRESULT get_UPC(BSTR* upc) override;
    HRESULT get_SerialNumber(BSTR* number) override;
    HRESULT IconURL(BSTR encoding, LONG width, LONG height, LONG depth, BSTR* url) override;
    HRESULT get_Services(IUPnPServices** services) override;

private:
    friend class ComObject<Device, IUPnPDevice>;
    Device(DeviceRecord record, std::vector<ComPtr<IUPnPService>> services)
        : record_(std::move(record)), services_(std::move(services)) {}

    const DeviceRecord record_;
    const std::vector<ComPtr<IUPnPService>> services_;
};

}  // namespace upnp
