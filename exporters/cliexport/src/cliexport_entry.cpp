// The entry points of libcliexport.so.
#include "cliexport_app.h"
#include "com/inproc_server.h"

// Answers with a class factory, not an exporter object; the caller creates the exporter through
// it.
KRL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    return CCliexportApp::Instance().GetClassObject(clsid, iid, object);
}

// S_OK tells COM that the module may be unloaded, S_FALSE that it is still in use.
KRL_SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return CCliexportApp::Instance().CanUnloadNow();
}

KRL_SERVER_EXPORT HRESULT DllRegisterServer() {
    return CCliexportApp::Instance().RegisterServer();
}

KRL_SERVER_EXPORT HRESULT DllUnregisterServer() {
    return CCliexportApp::Instance().UnregisterServer();
}
