// The entry points of libpairapi.so, and the registration it does each time it is loaded.
#include "com/class_factory.h"
#include "com/com_boundary.h"
#include "com/inproc_server.h"
#include "com/module_lock.h"
#include "krl_main.h"
#include "pairapi/krl_classes.h"
#include "pairapi_registration.h"

namespace {

// The module registers its class and type library every time it is loaded, whether or not
// DllRegisterServer was ever called, and does not look at the result.
[[gnu::constructor]] void RegisterOnLoad() {
    ComBoundary([] { return RegisterPairapiServer(); });
}

}  // namespace

KRL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(clsid, CLSID_KrlApi))
        return CLASS_E_CLASSNOTAVAILABLE;
    return ComBoundary([&] {
        ComPtr<ClassFactory<CKrlMain>> factory = ClassFactory<CKrlMain>::Create();
        return factory ? factory->QueryInterface(iid, object) : E_OUTOFMEMORY;
    });
}

KRL_SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return ComModuleLockCount() == 0 ? S_OK : S_FALSE;
}

KRL_SERVER_EXPORT HRESULT DllRegisterServer() {
    return ComBoundary([] { return RegisterPairapiServer(); });
}

KRL_SERVER_EXPORT HRESULT DllUnregisterServer() {
    return ComBoundary([] { return UnregisterPairapiServer(); });
}
