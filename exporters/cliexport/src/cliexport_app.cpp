/*
 * Keeps one application object whose running flag is set when the module loads and cleared when it
 * unloads, and answers the module's entry points from it. A class request passes the flag and the
 * class id, then goes through a new class factory. Registration and its removal both work from the
 * module's own path and run the class script before the type library.
 */
#include "cliexport_app.h"

#include <string>

#include "com/class_factory.h"
#include "com/module_lock.h"
#include "com/registrar.h"
#include "profstore/cliexport.h"
#include "storebase/store_module.h"
#include "tqz_profile_exporter.h"

namespace {

// CLIEXPORTLib describes the store's first interface and the listener, not IKrlProfileStore2,
// which the class answers all the same. The setup API's interfaces stay the setup API's.
constexpr TypeLibInterface kInterfaces[] = {
    {&IID_IKrlProfileStore, u"IKrlProfileStore"},
    {&IID_IKrlProfileStoreListener, u"IKrlProfileStoreListener"},
};

// Its one member has a constant initializer, so the object is ready before StartApplication runs
// and no later initialization resets the flag.
CCliexportApp g_app;  // the module's one application object

[[gnu::constructor]] void StartApplication() {
    g_app.InitInstance();
}

[[gnu::destructor]] void EndApplication() {
    g_app.ExitInstance();
}

}  // namespace

const TypeLibDescription kCliexportTypeLibrary = {
    LIBID_CLIEXPORTLib, 1, 0, 0, u"cliexport 1.0 Type Library", kInterfaces, std::size(kInterfaces),
};

CCliexportApp& CCliexportApp::Instance() {
    return g_app;
}

bool CCliexportApp::InitInstance() {
    running_ = true;
    return true;
}

int CCliexportApp::ExitInstance() {
    running_ = false;
    return 0;
}

HRESULT CCliexportApp::GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) const {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!running_ || !IsEqualGUID(clsid, CLSID_WcTqzProfileExporter))
        return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<ClassFactory<CWcTqzProfileExporter>> factory =
        ClassFactory<CWcTqzProfileExporter>::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    // The caller's reference comes from QueryInterface, which also decides whether the factory
    // supports iid; the local ComPtr gives up its own on return.
    return factory->QueryInterface(iid, object);
}

HRESULT CCliexportApp::CanUnloadNow() const {
    return ComModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT CCliexportApp::RegisterServer() const {
    const std::u16string path = StoreModuleFileName();
    if (path.empty())
        return E_FAIL;
    const HRESULT hr = RegistrarRegister(kCliexportClassScript, {{u"MODULE", path}});
    // The type library is registered only after the script succeeded; if this second step fails,
    // the script's entries stay.
    return FAILED(hr) ? hr : RegisterTypeLibDescription(kCliexportTypeLibrary, path.c_str());
}

HRESULT CCliexportApp::UnregisterServer() const {
    const std::u16string path = StoreModuleFileName();
    if (path.empty())
        return E_FAIL;
    const HRESULT hr = RegistrarUnregister(kCliexportClassScript, {{u"MODULE", path}});
    return FAILED(hr) ? hr : UnRegisterTypeLibDescription(kCliexportTypeLibrary);
}
