// The devices that the fake control point's finder finds: libupnp_testing.so is also an
// in-process server for the class UPnPDeviceFinder (DllRegisterServer registers it in the test's
// temporary registry), so that a caller under test creates its finder with CoCreateInstance and
// searches this list. Thread-safe.
#pragma once

#include <mutex>
#include <vector>

#include "com/com_ptr.h"
#include "upnp/upnp.h"

namespace upnptest {

class FakeNetwork {
public:
    static FakeNetwork& Instance();

    // A device that answers searches (by its UDN, exactly, and by its type).
    void Add(IUPnPDevice* device);
    void Clear();
    // The searches answer `result` while it is a failure.
    void FailSearches(HRESULT result);
    // FindByUDN and FindByType calls so far.
    int Searches() const;

    // The finder's side.
    HRESULT FindByUdn(BSTR udn, IUPnPDevice** device);
    HRESULT FindByType(BSTR type, IUPnPDevices** devices);

private:
    FakeNetwork() = default;

    mutable std::mutex devices_lock_;  // guards everything below
    std::vector<ComPtr<IUPnPDevice>> devices_;
    HRESULT search_result_ = S_OK;
    int searches_ = 0;
};

}  // namespace upnptest
