/*
 * Answers the properties of a device from its stored record, without any exchange with the device.
 * The text getters share CopyText, and the properties about the device tree give fixed answers
 * that have to agree with one another. Results are handed over in the COM manner: the caller owns
 * each returned string or object. Absent values answer S_FALSE, which counts as success, so
 * callers must look at the returned pointer and not just at SUCCEEDED.
 */
#include "upnp/upnp_device.h"

#include "upnp/upnp_collections.h"

namespace upnp {
namespace {

// An absent text answers S_FALSE with null, as the Windows control point does.
HRESULT CopyText(const std::u16string& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (text.empty())
        return S_FALSE;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // Allocation is the one failure left here; its null is reported as an error, to keep it apart
    // from the null of an absent text.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// For object properties that have no value. The out pointer is cleared so that a caller who
// releases it unconditionally does not touch a stale one.
template <class Interface>
HRESULT NoObject(Interface** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return S_FALSE;
}

HRESULT Flag(VARIANT_BOOL value, VARIANT_BOOL* out) {
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

// Devices are handed out as root devices; embedded devices are not offered.
HRESULT Device::get_IsRootDevice(VARIANT_BOOL* root) {
    return Flag(VARIANT_TRUE, root);
}
// Answers null even though get_IsRootDevice says true, so a caller cannot reach this device again
// through its root.
HRESULT Device::get_RootDevice(IUPnPDevice** root) {
    return NoObject(root);
}
HRESULT Device::get_ParentDevice(IUPnPDevice** parent) {
    return NoObject(parent);
}
// Goes together with get_Children, which hands out no collection; a change to one needs the other
// changed too.
HRESULT Device::get_HasChildren(VARIANT_BOOL* children) {
    return Flag(VARIANT_FALSE, children);
}
HRESULT Device::get_Children(IUPnPDevices** children) {
    return NoObject(children);
}
HRESULT Device::get_UniqueDeviceName(BSTR* udn) {
    return CopyText(record_.udn, udn);
}
HRESULT Device::get_FriendlyName(BSTR* name) {
    return CopyText(record_.friendly_name, name);
}
HRESULT Device::get_Type(BSTR* type) {
    return CopyText(record_.type, type);
}
HRESULT Device::get_PresentationURL(BSTR* url) {
    return CopyText(record_.presentation_url, url);
}
HRESULT Device::get_ManufacturerName(BSTR* name) {
    return CopyText(record_.manufacturer, name);
}
HRESULT Device::get_ManufacturerURL(BSTR* url) {
    return CopyText(record_.manufacturer_url, url);
}
HRESULT Device::get_ModelName(BSTR* name) {
    return CopyText(record_.model_name, name);
}
HRESULT Device::get_ModelNumber(BSTR* number) {
    return CopyText(record_.model_number, number);
}
HRESULT Device::get_Description(BSTR* description) {
    return CopyText(record_.model_description, description);
}
HRESULT Device::get_ModelURL(BSTR* url) {
    return CopyText(record_.model_url, url);
}
HRESULT Device::get_UPC(BSTR* upc) {
    return CopyText(record_.upc, upc);
}
HRESULT Device::get_SerialNumber(BSTR* number) {
    return CopyText(record_.serial_number, number);
}
// The arguments are ignored, but `url` is still cleared, so the caller holds a null and not an
// undefined pointer after the failure.
HRESULT Device::IconURL(BSTR, LONG, LONG, LONG, BSTR* url) {
    if (!url)
        return E_POINTER;
    *url = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::get_Services(IUPnPServices** services) {
    if (!services)
        return E_POINTER;
    *services = nullptr;
    // Each call makes a new collection from services_, so two calls return different collection
    // objects, each owned by its caller.
    ComPtr<ServiceCollection> collection = ServiceCollection::Create(services_);
    if (!collection)
        return E_OUTOFMEMORY;
    *services = collection.Detach();
    return S_OK;
}

}  // namespace upnp
