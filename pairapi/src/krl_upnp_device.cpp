/*
 * Locates an access point's UPnP device by its unique device name and hands out the device and its
 * WLAN configuration service. FindDevice asks for the name directly and, if that fails, walks
 * through the devices of the WFA type comparing names. The result is kept in device_ under
 * device_lock_, filled either by InitializeDevice or by the first GetDevice, on which GetService
 * builds.
 */
#include "krl_upnp_device.h"

#include "com/bstr.h"
#include "com/co_create.h"
#include "com/enum_variant.h"
#include "trace_message.h"
#include "win32/exception_result.h"
#include "win32/text.h"

namespace {

constexpr char16_t kWfaDeviceType[] = u"urn:schemas-wifialliance-org:device:WFADevice:1";
constexpr char16_t kWfaServiceId[] = u"urn:wifialliance-org:serviceId:WFAWLANConfig1";

HRESULT CreateFinder(ComPtr<IUPnPDeviceFinder>* finder) {
    return CoCreateInstance(CLSID_UPnPDeviceFinder, nullptr, CLSCTX_INPROC_SERVER,
                            IidOf<IUPnPDeviceFinder>, finder->PutVoid());
}

// The device of the WFA type whose UDN equals `name` ignoring case.
HRESULT FindDeviceUsingType(const std::u16string& name, ComPtr<IUPnPDevice>* found) {
    ComPtr<IUPnPDeviceFinder> finder;
    if (HRESULT created = CreateFinder(&finder); FAILED(created))
        return created;
    ComPtr<IUPnPDevices> devices;
    // The search is synchronous: the calling thread waits here until it is finished.
    HRESULT result = finder->FindByType(ComBstr(kWfaDeviceType).Get(), 0, devices.Put());
    if (FAILED(result) || !devices) {
        TraceMessage(1,
                     u"FindDeviceUsingType() : FindByType search failed - returned HRESULT 0x%x\n",
                     static_cast<unsigned>(result));
        // A success code without a collection becomes E_FAIL, so a caller never sees success
        // without a device.
        return FAILED(result) ? result : E_FAIL;
    }
    ComPtr<IUnknown> collection_enum;
    result = devices->get__NewEnum(collection_enum.Put());
    ComPtr<IEnumVARIANT> elements;
    if (SUCCEEDED(result) && collection_enum)
        result = collection_enum->QueryInterface(IidOf<IEnumVARIANT>, elements.PutVoid());
    if (FAILED(result) || !elements)
        return FAILED(result) ? result : E_FAIL;
    elements->Reset();
    for (;;) {
        ComVariant element;
        // Next answers S_FALSE at the end of the collection; an error code ends the loop in the
        // same way.
        if (elements->Next(1, element.Ptr(), nullptr) != S_OK)
            break;
        const VARIANT& value = element.Get();
        // IDispatch derives from IUnknown and both pointers share the variant's union, so punkVal
        // serves for either type. Unusable elements are skipped and the search goes on.
        if ((value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) || !value.punkVal)
            continue;
        ComPtr<IUPnPDevice> device;
        if (FAILED(value.punkVal->QueryInterface(IidOf<IUPnPDevice>, device.PutVoid())))
            continue;
        ComBstr udn;
        if (FAILED(device->get_UniqueDeviceName(udn.Put())))
            continue;
        const std::u16string text(udn.View());
        TraceMessage(1, u"FindDeviceUsingType() : Enumerated upnp device: %s\n", text.c_str());
        // Case is ignored, so "uuid:AB" matches "uuid:ab". The first match wins.
        if (wcsicmp16(text.c_str(), name.c_str()) == 0) {
            TraceMessage(3, u"FindDeviceUsingType() : Found upnp device\n");
            *found = std::move(device);
            return S_OK;
        }
    }
    TraceMessage(1, u"FindDeviceUsingType() : Failed to find upnp device\n");
    return E_FAIL;
}

}  // namespace

CKrlUpnpDevice* CKrlUpnpDevice::FromInterface(IUnknown* device) {
    return ImplementationOf<CKrlUpnpDevice, IKrlUpnpDevice>(device);
}

// Searches even when a device is already held, and replaces it only on success. The lock is taken
// just for the assignment, so GetDevice is not held up during this search.
HRESULT CKrlUpnpDevice::InitializeDevice() {
    ComPtr<IUPnPDevice> found;
    HRESULT result = FindDevice(&found);
    if (SUCCEEDED(result)) {
        std::lock_guard lock(device_lock_);
        device_ = std::move(found);
    }
    return result;
}

HRESULT CKrlUpnpDevice::FindDevice(ComPtr<IUPnPDevice>* found) {
    TraceMessage(4, u"CKrlUpnpDevice::InitializeDevice : Searching for upnp device: %s\n",
                 name_.c_str());
    ComPtr<IUPnPDeviceFinder> finder;
    if (HRESULT created = CreateFinder(&finder); FAILED(created))
        return created;
    ComPtr<IUPnPDevice> device;
    // FindByUDN reports an unknown name with S_FALSE, which SUCCEEDED would accept. An error code
    // passes the first test but leaves the pointer null, so the second one catches it.
    if (finder->FindByUDN(ComBstr(name_).Get(), device.Put()) != S_FALSE && device) {
        TraceMessage(3, u"CKrlUpnpDevice, found UPnP device\n");
        *found = std::move(device);
        return S_OK;
    }
    TraceMessage(1,
                 u"CKrlUpnpDevice, unable to locate UPnP device by udn, starting enumeration "
                 u"search\n");
    // The detailed code of the fallback search is dropped here; callers see E_FAIL.
    if (FAILED(FindDeviceUsingType(name_, found))) {
        TraceMessage(1,
                     u"CKrlUpnpDevice, unable to locate UPnP device, verify UPnP is enabled "
                     u"through the firewall\n");
        return E_FAIL;
    }
    TraceMessage(3, u"CKrlUpnpDevice, found UPnP device\n");
    return S_OK;
}

// The caller must hold device_lock_, since device_ is read and written here without locking. A
// failed search stores nothing, so the next call searches again.
HRESULT CKrlUpnpDevice::EnsureDevice() {
    if (device_)
        return S_OK;
    ComPtr<IUPnPDevice> found;
    if (HRESULT result = FindDevice(&found); FAILED(result))
        return result;
    device_ = std::move(found);
    return S_OK;
}

HRESULT CKrlUpnpDevice::GetDevice(IUPnPDevice** device) try {
    if (!device)
        return E_POINTER;
    *device = nullptr;
    // Held during the search as well: a second caller waits and then finds the device in place
    // instead of searching again. The caller gets its own reference, and the kept one stays.
    std::lock_guard lock(device_lock_);
    if (HRESULT result = EnsureDevice(); FAILED(result))
        return result;
    *device = ComPtr<IUPnPDevice>(device_).Detach();
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlUpnpDevice::GetService(IUPnPService** service) try {
    if (!service)
        return E_POINTER;
    *service = nullptr;
    // GetDevice does its own locking, so the service calls below run without the lock, on a
    // reference that stays valid if device_ is replaced meanwhile.
    ComPtr<IUPnPDevice> device;
    if (HRESULT result = GetDevice(device.Put()); FAILED(result))
        return result;
    ComPtr<IUPnPServices> services;
    if (HRESULT result = device->get_Services(services.Put()); FAILED(result) || !services)
        return FAILED(result) ? result : E_FAIL;
    return services->get_Item(ComBstr(kWfaServiceId).Get(), service);
} catch (...) {
    return CurrentExceptionResult();
}

// With `connect` the search runs now, and its failure means that no object is returned. Without
// it, creation succeeds unsearched and a missing device shows only at the first GetDevice.
HRESULT CreateKrlUpnpDevice(BSTR name, bool connect, IKrlUpnpDevice** device) {
    if (!device)
        return E_POINTER;
    *device = nullptr;
    // SysStringLen gives 0 for a null BSTR, so a null name becomes an empty string.
    ComPtr<CKrlUpnpDevice> created =
        CKrlUpnpDevice::Create(std::u16string(name ? name : u"", SysStringLen(name)));
    if (!created)
        return E_OUTOFMEMORY;
    if (connect) {
        if (HRESULT result = created->InitializeDevice(); FAILED(result))
            return result;
    }
    // The query adds the caller's reference; the local one is dropped on return.
    return created->QueryInterface(IidOf<IKrlUpnpDevice>, reinterpret_cast<void**>(device));
}
