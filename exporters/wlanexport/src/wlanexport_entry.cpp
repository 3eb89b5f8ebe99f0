// The entry points of libwlanexport.so.
#include "com/inproc_server.h"
#include "wlanexport_module.h"

// These exports hold no logic of their own: each returns the module class's HRESULT unchanged, so
// the rules for class lookup, unloading and registration live in CwlanexportModule.
KRL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    return CwlanexportModule::GetClassObject(clsid, iid, object);
}

KRL_SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return CwlanexportModule::CanUnloadNow();
}

KRL_SERVER_EXPORT HRESULT DllRegisterServer() {
    return CwlanexportModule::RegisterServer();
}

KRL_SERVER_EXPORT HRESULT DllUnregisterServer() {
    return CwlanexportModule::UnregisterServer();
}
