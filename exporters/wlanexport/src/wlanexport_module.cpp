/*
 * Answers the library's class-object, unload and registration requests. GetClassObject hands out a
 * factory for the one class it knows. The two registration methods first build the script
 * replacements, then go through the class script, the AppID script and the type library in that
 * order and stop at the first failure. No rollback follows, so the steps already done stay done.
 * Unloading depends only on the module lock count.
 */
#include "wlanexport_module.h"

#include <string>

#include "com/class_factory.h"
#include "com/module_lock.h"
#include "com/registrar.h"
#include "nw_profile_exporter.h"
#include "profstore/wlanexport.h"
#include "win32/module.h"

namespace {

// The interfaces the library describes. The setup API's interfaces that appear as parameter
// types (IKrlAdapter, IKrlAdapterInfo, IKrlAttrList) are the setup API's own declarations with its
// identifiers and layouts; they stay registered by the setup API's type library, so that
// unregistering this one leaves them alone.
constexpr TypeLibInterface kInterfaces[] = {
    {&IID_IKrlProfileStore, u"IKrlProfileStore"},
    {&IID_IKrlProfileStore2, u"IKrlProfileStore2"},
    {&IID_IKrlProfileStoreListener, u"IKrlProfileStoreListener"},
};

RegistrarReplacements Replacements() {
    std::u16string path(4096, u'\0');
    const DWORD length =
        GetModuleFileNameW(KrlThisModule(), path.data(), static_cast<DWORD>(path.size()));
    // A return equal to the buffer size means the path was cut and 0 means failure; both become an
    // empty path, which the callers refuse.
    path.resize(length < path.size() ? length : 0);
    WCHAR appid[40] = {};
    StringFromGUID2(APPID_wlanexport, appid, 40);
    return {{u"MODULE", path}, {u"APPID", appid}};
}

}  // namespace

const TypeLibDescription kWlanexportTypeLibrary = {
    LIBID_wlanexportLib,    1, 0, 0, u"wlanexport 1.0 Type Library", kInterfaces,
    std::size(kInterfaces),
};

HRESULT CwlanexportModule::GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    // Checked first because the next statement writes through the pointer; the early returns after
    // that leave it null.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(clsid, CLSID_KrlNwProfileExporter))
        return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<ClassFactory<CKrlNwProfileExporter>> factory =
        ClassFactory<CKrlNwProfileExporter>::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    // The local reference ends at the return, so the reference given out by QueryInterface is what
    // keeps the factory alive.
    return factory->QueryInterface(iid, object);
}

HRESULT CwlanexportModule::CanUnloadNow() {
    return ComModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT CwlanexportModule::RegisterServer() {
    const RegistrarReplacements replacements = Replacements();
    const std::u16string& path = replacements.at(u"MODULE");
    // Without a path the scripts would register an empty %MODULE%, so nothing is written.
    if (path.empty())
        return E_FAIL;
    HRESULT hr = RegistrarRegister(kWlanexportClassScript, replacements);
    if (SUCCEEDED(hr))
        hr = RegistrarRegister(kWlanexportAppIdScript, replacements);
    if (SUCCEEDED(hr))
        hr = RegisterTypeLibDescription(kWlanexportTypeLibrary, path.c_str());
    return hr;
}

HRESULT CwlanexportModule::UnregisterServer() {
    const RegistrarReplacements replacements = Replacements();
    if (replacements.at(u"MODULE").empty())
        return E_FAIL;
    HRESULT hr = RegistrarUnregister(kWlanexportClassScript, replacements);
    if (SUCCEEDED(hr))
        hr = RegistrarUnregister(kWlanexportAppIdScript, replacements);
    if (SUCCEEDED(hr))
        hr = UnRegisterTypeLibDescription(kWlanexportTypeLibrary);
    return hr;
}
