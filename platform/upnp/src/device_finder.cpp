/*
 * Finds devices by type or UDN in a blocking call. Search gives the hits, FetchDevices reads their
 * descriptions in parallel, and FetchDevice builds a Device with the services whose URLs
 * MakeService accepts. The finder then compares the device's own texts with what was asked, so a
 * search answer alone is not enough for a match.
 */
#include "device_finder.h"

#include <thread>

#include "description_reader.h"
#include "device_url.h"
#include "http_client.h"
#include "settings.h"
#include "ssdp_search.h"
#include "upnp/upnp_collections.h"
#include "upnp/upnp_device.h"
#include "upnp_service.h"
#include "win32/text.h"

namespace upnp {
namespace {

// The length comes from the BSTR and not from a terminator; a null BSTR has length 0 and gives an
// empty string.
std::string Narrow(BSTR text) {
    return Utf16ToUtf8({text ? text : u"", SysStringLen(text)});
}

// The service when all its URLs resolve to the device's own address; null otherwise.
ComPtr<IUPnPService> MakeService(const ServiceEntry& entry, const std::string& base,
                                 const SearchHit& hit) {
    std::optional<std::string> scpd = DeviceUrl(base, entry.scpd_url, hit.device_address);
    std::optional<std::string> control = DeviceUrl(base, entry.control_url, hit.device_address);
    // An empty event URL means a service without events. It is kept empty, since resolving it
    // against the base would not show that.
    std::optional<std::string> event = entry.event_url.empty()
                                           ? std::string()
                                           : DeviceUrl(base, entry.event_url, hit.device_address);
    if (!scpd || !control || !event)
        return nullptr;
    ServiceEndpoint endpoint{entry.type,         entry.id,          *scpd,         *control, *event,
                             hit.device_address, hit.local_address, hit.answer.udn};
    return ComPtr<IUPnPService>(Service::Create(std::move(endpoint)).Get());
}

// The device that answered, from its description; null when the description cannot be had, is
// not the device's own, or lies elsewhere.
ComPtr<IUPnPDevice> FetchDevice(const SearchHit& hit, std::chrono::milliseconds timeout) {
    // The location is resolved against itself, which puts it through the same checks as the other
    // URLs: absolute, plain http and on the address that answered.
    std::optional<std::string> location =
        DeviceUrl(hit.answer.location, hit.answer.location, hit.device_address);
    if (!location)
        return nullptr;
    HttpRequest request;
    request.url = *location;
    request.timeout = timeout;
    HttpAnswer answer = HttpExchange(request);
    if (FAILED(answer.result) || answer.status != 200)
        return nullptr;
    std::optional<Description> description = ReadDescription(answer.body);
    // The description must name the same UDN as the search answer, compared as exact text.
    if (!description || Utf16ToUtf8(description->device.udn) != hit.answer.udn)
        return nullptr;
    // A URLBase may itself be relative, so it is resolved against the location; when it fails the
    // checks, the whole device is dropped.
    std::optional<std::string> base =
        description->url_base.empty()
            ? location
            : DeviceUrl(*location, description->url_base, hit.device_address);
    if (!base)
        return nullptr;
    std::vector<ComPtr<IUPnPService>> services;
    for (const ServiceEntry& entry : description->services) {
        // A service with an unacceptable URL is left out, while the device and its other services
        // remain.
        if (ComPtr<IUPnPService> service = MakeService(entry, *base, hit))
            services.push_back(std::move(service));
    }
    return ComPtr<IUPnPDevice>(Device::Create(description->device, std::move(services)).Get());
}

// Every hit's device, fetched at the same time.
std::vector<ComPtr<IUPnPDevice>> FetchDevices(const std::vector<SearchHit>& hits,
                                              std::chrono::milliseconds timeout) {
    // Sized before the threads start and not resized until they have been joined, so each thread
    // writes its own slot without a lock. The slots keep the order of the hits: when the second of
    // three fails, the first and third remain in that order.
    std::vector<ComPtr<IUPnPDevice>> devices(hits.size());
    std::vector<std::thread> fetchers;
    for (size_t i = 0; i < hits.size(); ++i)
        fetchers.emplace_back([&, i] { devices[i] = FetchDevice(hits[i], timeout); });
    // The threads refer to this function's locals, so all of them must end before it returns.
    for (std::thread& fetcher : fetchers)
        fetcher.join();
    std::erase_if(devices, [](const ComPtr<IUPnPDevice>& device) { return !device; });
    return devices;
}

// Exact comparison of the full text, case included. A getter that returns anything but S_OK, even
// another success code, counts as no match.
bool HasText(IUPnPDevice* device, HRESULT (IUPnPDevice::*getter)(BSTR*), BSTR wanted) {
    ComBstr value;
    return (device->*getter)(value.Put()) == S_OK &&
           value.View() == std::u16string_view(wanted, SysStringLen(wanted));
}

}  // namespace

HRESULT DeviceFinder::FindByType(BSTR type, DWORD, IUPnPDevices** devices) {
    if (!devices)
        return E_POINTER;
    *devices = nullptr;
    if (!type || SysStringLen(type) == 0)
        return E_INVALIDARG;
    const Settings settings = ReadSettings();
    std::vector<ComPtr<IUPnPDevice>> found = FetchDevices(
        Search(Narrow(type), settings.search_window, settings.interface, false), settings.timeout);
    // A type ending in ":2" does not match a request ending in ":1", even if that device answered
    // the search.
    std::erase_if(found, [&](const ComPtr<IUPnPDevice>& device) {
        return !HasText(device.Get(), &IUPnPDevice::get_Type, type);
    });
    // No match is not an error here: the collection is then made from an empty list.
    ComPtr<DeviceCollection> collection = DeviceCollection::Create(std::move(found));
    if (!collection)
        return E_OUTOFMEMORY;
    *devices = collection.Detach();
    return S_OK;
}

// Asynchronous searches are refused; the id is still zeroed so that the caller does not read an
// unset value.
HRESULT DeviceFinder::CreateAsyncFind(BSTR, DWORD, IUnknown*, LONG* find) {
    if (find)
        *find = 0;
    return E_NOTIMPL;
}

HRESULT DeviceFinder::StartAsyncFind(LONG) {
    return E_NOTIMPL;
}

HRESULT DeviceFinder::CancelAsyncFind(LONG) {
    return E_NOTIMPL;
}

HRESULT DeviceFinder::FindByUDN(BSTR udn, IUPnPDevice** device) {
    if (!device)
        return E_POINTER;
    *device = nullptr;
    if (!udn || SysStringLen(udn) == 0)
        return E_INVALIDARG;
    const Settings settings = ReadSettings();
    std::vector<ComPtr<IUPnPDevice>> found = FetchDevices(
        Search(Narrow(udn), settings.search_window, settings.interface, true), settings.timeout);
    // The first match wins and its reference passes to the caller. Without one the result is
    // S_FALSE, a success code, so callers must test the pointer or compare with S_OK.
    for (ComPtr<IUPnPDevice>& candidate : found) {
        if (HasText(candidate.Get(), &IUPnPDevice::get_UniqueDeviceName, udn)) {
            *device = candidate.Detach();
            return S_OK;
        }
    }
    return S_FALSE;
}

}  // namespace upnp
