/*
 * Turns a class identifier into an object inside this process. The identifier gives a library path
 * in the registry, dlopen loads that library, and its DllGetClassObject supplies the class object
 * whose factory interface makes the instance. CLSIDFromProgID is a separate registry step for
 * callers that start from a name.
 */
#include "com/co_create.h"

#include <dlfcn.h>

#include "com/com_ptr.h"
#include "com/inproc_server.h"
#include "registry_key.h"
#include "win32/text.h"

HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, LPVOID server_info, REFIID iid,
                         LPVOID* object) {
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (server_info)
        return E_INVALIDARG;
    // The in-process bit may come with others; without it the class counts as unregistered.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    const auto path = ReadRegistryText(
        HKEY_CLASSES_ROOT, u"CLSID\\" + GuidToString(clsid) + u"\\InprocServer32", nullptr);
    // An empty path counts as unregistered and never reaches dlopen.
    if (!path || path->empty())
        return REGDB_E_CLASSNOTREG;
    // Loaded servers stay loaded: objects and class objects of the library may outlive this call.
    void* library = dlopen(Utf16ToUtf8(*path).c_str(), RTLD_NOW);
    if (!library)
        return CO_E_DLLNOTFOUND;
    auto get_class_object =
        reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    if (!get_class_object)
        return CO_E_ERRORINDLL;
    return get_class_object(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid,
                         LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IidOf<IClassFactory>, factory.PutVoid());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, LPCLSID clsid) {
    if (!prog_id || !clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    const auto text =
        ReadRegistryText(HKEY_CLASSES_ROOT, std::u16string(prog_id) + u"\\CLSID", nullptr);
    // A missing entry gives the same code as an identifier that does not parse.
    if (!text)
        return CO_E_CLASSSTRING;
    return CLSIDFromString(text->c_str(), clsid);
}
