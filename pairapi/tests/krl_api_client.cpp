// A client process of the setup API: creates KrlApi by its ProgID through the registry, checks
// that the object comes from the library registered as its server and that the server cannot be
// unloaded while the object lives, then releases it. Exits 0 when all holds; otherwise prints
// what failed and exits 1.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "com/co_create.h"
#include "com/com_ptr.h"
#include "com/inproc_server.h"
#include "pairapi/pairapi.h"
#include "registry/registry.h"
#include "win32/com_apartment.h"
#include "win32/text.h"

namespace {

bool Check(bool condition, const char* what) {
    if (!condition)
        std::fprintf(stderr, "krl_api_client: %s\n", what);
    return condition;
}

std::string RegisteredServerPath(REFCLSID clsid) {
    const std::u16string key = u"CLSID\\" + GuidToString(clsid) + u"\\InprocServer32";
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return {};
    }
    WCHAR path[4096] = {};
    DWORD bytes = sizeof(path) - sizeof(WCHAR);
    const LSTATUS status =
        RegQueryValueExW(handle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &bytes);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? Utf16ToUtf8(path) : std::string();
}

// The file of the library whose code implements `object` (its table of virtual functions).
std::string LibraryOf(IUnknown* object) {
    Dl_info info{};
    if (!dladdr(*reinterpret_cast<void**>(object), &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

bool Run() {
    CLSID clsid{};
    if (!Check(CLSIDFromProgID(u"Pairapi.KrlApi", &clsid) == S_OK, "ProgID not resolved") ||
        !Check(IsEqualGUID(clsid, CLSID_KrlApi), "ProgID resolved to another class")) {
        return false;
    }
    const std::string server = RegisteredServerPath(clsid);
    if (!Check(!server.empty(), "no InprocServer32 registered"))
        return false;
    if (!Check(dlopen(server.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr,
               "the server was loaded before CoCreateInstance")) {
        return false;
    }

    ComPtr<IKrlApi> api;
    if (!Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKrlApi, api.PutVoid()) ==
                   S_OK,
               "CoCreateInstance failed")) {
        return false;
    }
    bool ok = Check(LibraryOf(api.Get()) == server, "the object does not come from the server");
    void* library = dlopen(server.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!Check(library != nullptr, "the server is not loaded"))
        return false;
    auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
    auto get_class_object =
        reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    if (!Check(can_unload && get_class_object, "entry points missing"))
        return false;
    ok &= Check(can_unload() == S_FALSE, "DllCanUnloadNow answers S_OK while the object lives");

    // The object is a working one: it makes attribute lists of its module.
    ComPtr<IKrlAttrList> list;
    ok &= Check(api->CreateAttrList(list.Put()) == S_OK && list, "CreateAttrList failed");
    ComPtr<IDispatch> dispatch;
    ok &= Check(api.As(&dispatch) == S_OK, "IKrlApi is not dual");
    ok &= Check(dispatch && dispatch->GetIDsOfNames(GUID_NULL, nullptr, 0, 0, nullptr) == E_NOTIMPL,
                "late binding answered");

    // Only KrlApi has a class object.
    ComPtr<IClassFactory> factory;
    ok &= Check(get_class_object(CLSID_KrlAttrList, IID_IClassFactory, factory.PutVoid()) ==
                    CLASS_E_CLASSNOTAVAILABLE,
                "a class object for KrlAttrList");

    list.Reset();
    dispatch.Reset();
    ok &= Check(can_unload() == S_FALSE, "DllCanUnloadNow answers S_OK while IKrlApi lives");
    api.Reset();
    ok &= Check(can_unload() == S_OK, "DllCanUnloadNow answers S_FALSE after the last release");
    dlclose(library);
    return ok;
}

}  // namespace

int main() {
    if (!Check(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)), "CoInitializeEx failed")) {
        return 1;
    }
    const bool ok = Run();
    CoUninitialize();
    return ok ? 0 : 1;
}
