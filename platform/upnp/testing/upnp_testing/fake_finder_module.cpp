// The fake finder and the entry points that make libupnp_testing.so an in-process server for the
// class UPnPDeviceFinder.
#include "com/class_factory.h"
#include "com/inproc_server.h"
#include "com/module_lock.h"
#include "upnp/finder_registration.h"
#include "upnp_testing/fake_network.h"
#include "win32/module.h"

namespace {

// Holds no state of its own: each instance asks the one FakeNetwork, so a test's devices are found
// whichever finder object the caller created.
class FakeDeviceFinder final : public ComObject<FakeDeviceFinder, IUPnPDeviceFinder> {
public:
    HRESULT FindByType(BSTR type, DWORD, IUPnPDevices** devices) override {
        return upnptest::FakeNetwork::Instance().FindByType(type, devices);
    }
    // Only the synchronous searches work. The asynchronous calls fail and leave the LONG for the
    // search handle unwritten.
    HRESULT CreateAsyncFind(BSTR, DWORD, IUnknown*, LONG*) override { return E_NOTIMPL; }
    HRESULT StartAsyncFind(LONG) override { return E_NOTIMPL; }
    HRESULT CancelAsyncFind(LONG) override { return E_NOTIMPL; }
    HRESULT FindByUDN(BSTR udn, IUPnPDevice** device) override {
        return upnptest::FakeNetwork::Instance().FindByUdn(udn, device);
    }

private:
    friend class ComObject<FakeDeviceFinder, IUPnPDeviceFinder>;
    FakeDeviceFinder() = default;
};

}  // namespace

KRL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The output is already null here, so a request for another class leaves no stale pointer
    // behind.
    if (!IsEqualGUID(clsid, CLSID_UPnPDeviceFinder))
        return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<ClassFactory<FakeDeviceFinder>> factory = ClassFactory<FakeDeviceFinder>::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    // QueryInterface takes the caller's reference, and the local one is released on return. An
    // interface that the factory lacks therefore frees it again.
    return factory->QueryInterface(iid, object);
}

// The device list is a static object of this library, so unloading would lose it.
KRL_SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE;  // the fake's devices live as long as the test
}

KRL_SERVER_EXPORT HRESULT DllRegisterServer() {
    return upnp::RegisterFinderServer(KrlThisModule());
}

KRL_SERVER_EXPORT HRESULT DllUnregisterServer() {
    return upnp::UnregisterFinderServer(KrlThisModule());
}
