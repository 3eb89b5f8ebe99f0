/*
 * Keeps one process-wide device list, which the test fills and the fake finder searches. Both
 * searches count themselves, answer an injected failure if there is one, and otherwise compare a
 * property of each device with the wanted text. One mutex guards the list, the failure and the
 * count.
 */
#include "upnp_testing/fake_network.h"

#include "upnp/upnp_collections.h"

namespace upnptest {
namespace {

std::u16string_view View(BSTR text) {
    return {text ? text : u"", SysStringLen(text)};
}

// A device whose getter fails simply does not match. The comparison is exact, including case.
template <class Getter>
bool Matches(IUPnPDevice* device, Getter getter, BSTR wanted) {
    ComBstr value;
    return SUCCEEDED((device->*getter)(value.Put())) && value.View() == View(wanted);
}

}  // namespace

FakeNetwork& FakeNetwork::Instance() {
    static FakeNetwork network;
    return network;
}

void FakeNetwork::Add(IUPnPDevice* device) {
    std::lock_guard<std::mutex> lock(devices_lock_);
    devices_.emplace_back(device);
}

void FakeNetwork::Clear() {
    // Declared before the lock and so destroyed after it: the references are dropped with the
    // mutex free, and a device's destructor may use the network again.
    std::vector<ComPtr<IUPnPDevice>> released;
    std::lock_guard<std::mutex> lock(devices_lock_);
    released.swap(devices_);
    search_result_ = S_OK;
    searches_ = 0;
}

void FakeNetwork::FailSearches(HRESULT result) {
    std::lock_guard<std::mutex> lock(devices_lock_);
    search_result_ = result;
}

int FakeNetwork::Searches() const {
    std::lock_guard<std::mutex> lock(devices_lock_);
    return searches_;
}

HRESULT FakeNetwork::FindByUdn(BSTR udn, IUPnPDevice** device) {
    if (!device)
        return E_POINTER;
    *device = nullptr;
    std::lock_guard<std::mutex> lock(devices_lock_);
    // Counted before the failure test, so refused searches show up in Searches too.
    ++searches_;
    if (FAILED(search_result_))
        return search_result_;
    for (const ComPtr<IUPnPDevice>& candidate : devices_) {
        if (Matches(candidate.Get(), &IUPnPDevice::get_UniqueDeviceName, udn)) {
            candidate.CopyTo(device);
            return S_OK;
        }
    }
    // S_FALSE passes SUCCEEDED, so a caller has to look at the device pointer as well.
    return S_FALSE;
}

HRESULT FakeNetwork::FindByType(BSTR type, IUPnPDevices** devices) {
    if (!devices)
        return E_POINTER;
    *devices = nullptr;
    std::vector<ComPtr<IUPnPDevice>> found;
    {
        std::lock_guard<std::mutex> lock(devices_lock_);
        ++searches_;
        if (FAILED(search_result_))
            return search_result_;
        for (const ComPtr<IUPnPDevice>& candidate : devices_) {
            if (Matches(candidate.Get(), &IUPnPDevice::get_Type, type))
                found.push_back(candidate);
        }
    }
    // Built outside the lock from references of its own. When nothing matches, the caller still
    // gets S_OK and an empty collection.
    ComPtr<upnp::DeviceCollection> collection = upnp::DeviceCollection::Create(std::move(found));
    if (!collection)
        return E_OUTOFMEMORY;
    *devices = collection.Detach();
    return S_OK;
}

}  // namespace upnptest
