// The UPnP control point as its callers use it: the class UPnPDeviceFinder (an in-process server,
// libupnp.so) with the device finder, device and service collections, devices, services and the
// service callback, in the Windows shapes and vtable orders. Texts are BSTRs the caller frees;
// collections hand out referenced objects; action arguments travel as a VARIANT holding a
// one-dimensional SAFEARRAY of VARIANT.
//
// IKrlUpnpServiceCallbacks is this control point's own addition: a way to withdraw a callback.
#pragma once

#include "com/dispatch.h"
#include "com/guid.h"
#include "com/hresult.h"
#include "com/unknown.h"
#include "com/variant.h"

inline constexpr CLSID CLSID_UPnPDeviceFinder = MakeGuid("E2085F28-FEB7-404A-B8E7-E659BDEAAA02");

// Results of the control point (facility ITF). A SOAP fault with a UPnP error code of 600 or
// more answers UPNP_E_ACTION_SPECIFIC_BASE plus (code - 600), at most UPNP_E_ACTION_SPECIFIC_MAX.
constexpr HRESULT UPNP_E_ROOT_ELEMENT_EXPECTED = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT UPNP_E_DEVICE_ELEMENT_EXPECTED = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT UPNP_E_SERVICE_ELEMENT_EXPECTED = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT UPNP_E_SERVICE_NODE_INCOMPLETE = static_cast<HRESULT>(0x80040203u);
constexpr HRESULT UPNP_E_DEVICE_NODE_INCOMPLETE = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT UPNP_E_INVALID_ACTION = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT UPNP_E_INVALID_ARGUMENTS = static_cast<HRESULT>(0x80040208u);
constexpr HRESULT UPNP_E_OUT_OF_SYNC = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT UPNP_E_ACTION_REQUEST_FAILED = static_cast<HRESULT>(0x80040210u);
constexpr HRESULT UPNP_E_TRANSPORT_ERROR = static_cast<HRESULT>(0x80040211u);
constexpr HRESULT UPNP_E_VARIABLE_VALUE_UNKNOWN = static_cast<HRESULT>(0x80040212u);
constexpr HRESULT UPNP_E_INVALID_VARIABLE = static_cast<HRESULT>(0x80040213u);
constexpr HRESULT UPNP_E_DEVICE_ERROR = static_cast<HRESULT>(0x80040214u);
constexpr HRESULT UPNP_E_PROTOCOL_ERROR = static_cast<HRESULT>(0x80040215u);
constexpr HRESULT UPNP_E_ERROR_PROCESSING_RESPONSE = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT UPNP_E_DEVICE_TIMEOUT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT UPNP_E_ACTION_SPECIFIC_BASE = static_cast<HRESULT>(0x80040300u);
constexpr HRESULT UPNP_E_ACTION_SPECIFIC_MAX = static_cast<HRESULT>(0x800403FFu);
constexpr HRESULT UPNP_E_INVALID_DOCUMENT = static_cast<HRESULT>(0x80040500u);
constexpr HRESULT UPNP_E_EVENT_SUBSCRIPTION_FAILED = static_cast<HRESULT>(0x80040501u);

struct IUPnPService;
struct IUPnPServices;
struct IUPnPDevice;
struct IUPnPDevices;

// Implemented by the caller; called on the control point's threads.
struct IUPnPServiceCallback : IUnknown {
    // One evented state variable changed; `value` belongs to the control point.
    virtual HRESULT StateVariableChanged(IUPnPService* service, LPCWSTR name, VARIANT value) = 0;
    // The service stopped answering (its device left, or a renewal was refused).
    virtual HRESULT ServiceInstanceDied(IUPnPService* service) = 0;

protected:
    ~IUPnPServiceCallback() = default;
};
KRL_DECLARE_INTERFACE(IUPnPServiceCallback, IUnknown, "31FADCA9-AB73-464B-B67D-5C1D0F83C8B8");

struct IUPnPService : IDispatch {
    // E_NOTIMPL: callers learn state through events.
    virtual HRESULT QueryStateVariable(BSTR name, VARIANT* value) = 0;
    // `in` holds a SAFEARRAY of VARIANT, one element per in-argument in the service description's
    // order (an action without in-arguments takes an empty array or one VT_EMPTY element). `out`
    // receives a SAFEARRAY of VARIANT with the out-arguments in order; `result` is VT_EMPTY.
    virtual HRESULT InvokeAction(BSTR action, VARIANT in, VARIANT* out, VARIANT* result) = 0;
    virtual HRESULT get_ServiceTypeIdentifier(BSTR* type) = 0;
    // Subscribes to the service's events when it has no subscription yet (or its last one died)
    // and then returns once the initial event has been delivered (at most 2 s). The callback is
    // referenced until removed.
    virtual HRESULT AddCallback(IUnknown* callback) = 0;
    virtual HRESULT get_Id(BSTR* id) = 0;
    virtual HRESULT get_LastTransportStatus(LONG* status) = 0;

protected:
    ~IUPnPService() = default;
};
KRL_DECLARE_INTERFACE(IUPnPService, IDispatch, "A295019C-DC65-47DD-90DC-7FE918A1AB44");

// Answered by the control point's services (QueryInterface on an IUPnPService).
struct IKrlUpnpServiceCallbacks : IUnknown {
    // Withdraws a callback given to AddCallback: returns once no delivery to it is in progress
    // (at once when called from inside one) and releases it. The subscription stays for the next
    // callback; it ends when the service is released. S_FALSE when it was not registered.
    virtual HRESULT RemoveCallback(IUnknown* callback) = 0;

protected:
    ~IKrlUpnpServiceCallbacks() = default;
};
KRL_DECLARE_INTERFACE(IKrlUpnpServiceCallbacks, IUnknown, "5C0E3B7A-41D2-4F7E-9C61-2B8D4A07E3F5");

struct IUPnPServices : IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    // An IEnumVARIANT whose elements are VT_DISPATCH services.
    virtual HRESULT get__NewEnum(LPUNKNOWN* enumerator) = 0;
    // The service with this service id; E_INVALIDARG when the device has none.
    virtual HRESULT get_Item(BSTR id, IUPnPService** service) = 0;

protected:
    ~IUPnPServices() = default;
};
KRL_DECLARE_INTERFACE(IUPnPServices, IDispatch, "3F8C8E9E-9A7A-4DC8-BC41-FF31FA374956");

struct IUPnPDevice : IDispatch {
    virtual HRESULT get_IsRootDevice(VARIANT_BOOL* root) = 0;
    virtual HRESULT get_RootDevice(IUPnPDevice** root) = 0;
    virtual HRESULT get_ParentDevice(IUPnPDevice** parent) = 0;
    virtual HRESULT get_HasChildren(VARIANT_BOOL* children) = 0;
    virtual HRESULT get_Children(IUPnPDevices** children) = 0;
    virtual HRESULT get_UniqueDeviceName(BSTR* udn) = 0;
    virtual HRESULT get_FriendlyName(BSTR* name) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    virtual HRESULT get_PresentationURL(BSTR* url) = 0;
    virtual HRESULT get_ManufacturerName(BSTR* name) = 0;
    virtual HRESULT get_ManufacturerURL(BSTR* url) = 0;
    virtual HRESULT get_ModelName(BSTR* name) = 0;
    virtual HRESULT get_ModelNumber(BSTR* number) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT get_ModelURL(BSTR* url) = 0;
    virtual HRESULT get_UPC(BSTR* upc) = 0;
    virtual HRESULT get_SerialNumber(BSTR* number) = 0;
    virtual HRESULT IconURL(BSTR encoding, LONG width, LONG height, LONG depth, BSTR* url) = 0;
    virtual HRESULT get_Services(IUPnPServices** services) = 0;

protected:
    ~IUPnPDevice() = default;
};
KRL_DECLARE_INTERFACE(IUPnPDevice, IDispatch, "3D44D0D1-98C9-4889-ACD1-F9D674BF2221");

struct IUPnPDevices : IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    // An IEnumVARIANT whose elements are VT_DISPATCH devices.
    virtual HRESULT get__NewEnum(LPUNKNOWN* enumerator) = 0;
    // The device with this UDN; E_INVALIDARG when the collection has none.
    virtual HRESULT get_Item(BSTR udn, IUPnPDevice** device) = 0;

protected:
    ~IUPnPDevices() = default;
};
KRL_DECLARE_INTERFACE(IUPnPDevices, IDispatch, "FDBC0C73-BDA3-4C66-AC4F-F2D96FDAD68C");

struct IUPnPDeviceFinder : IDispatch {
    // The root devices and embedded devices of this type that answered a search; S_OK with an
    // empty collection when none did. `flags` is 0.
    virtual HRESULT FindByType(BSTR type, DWORD flags, IUPnPDevices** devices) = 0;
    // Asynchronous searches are not offered: E_NOTIMPL.
    virtual HRESULT CreateAsyncFind(BSTR type, DWORD flags, IUnknown* callback, LONG* find) = 0;
    virtual HRESULT StartAsyncFind(LONG find) = 0;
    virtual HRESULT CancelAsyncFind(LONG find) = 0;
    // The device with this UDN (searched as given); S_FALSE and null when no device answered.
    virtual HRESULT FindByUDN(BSTR udn, IUPnPDevice** device) = 0;

protected:
    ~IUPnPDeviceFinder() = default;
};
KRL_DECLARE_INTERFACE(IUPnPDeviceFinder, IDispatch, "ADDA3D55-6F72-4319-BFF9-18600A539B10");
