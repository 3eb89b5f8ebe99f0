// The entry points of libupnp.so. The class is registered by DllRegisterServer (an installation
// step: tests call it once with a temporary registry).
#include "com/class_factory.h"
#include "com/inproc_server.h"
#include "com/module_lock.h"
#include "device_finder.h"
#include "upnp/finder_registration.h"
#include "win32/module.h"

KRL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(clsid, CLSID_UPnPDeviceFinder))
        return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<ClassFactory<upnp::DeviceFinder>> factory = ClassFactory<upnp::DeviceFinder>::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    return factory->QueryInterface(iid, object);
}

// The control point's threads and listeners live as long as the process: the library is never
// unloaded.
KRL_SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE;
}

KRL_SERVER_EXPORT HRESULT DllRegisterServer() {
    return upnp::RegisterFinderServer(KrlThisModule());
}

KRL_SERVER_EXPORT HRESULT DllUnregisterServer() {
    return upnp::UnregisterFinderServer(KrlThisModule());
}
