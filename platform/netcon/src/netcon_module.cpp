// The entry points of libnetcon.so. The class is registered by DllRegisterServer (an installation
// step: tests call it once with a temporary registry).
#include "com/class_factory.h"
#include "com/inproc_server.h"
#include "com/module_lock.h"
#include "com/registrar.h"
#include "connection_manager.h"

namespace {

// Used both to register and to unregister. The braces hold the text of CLSID_ConnectionManager and
// must change with it; %MODULE% becomes this library's path.
constexpr char16_t kRegistrationScript[] =
    uR"(
HKCR
{
	NoRemove CLSID
	{
		ForceRemove {BA126AD1-2166-11D1-B1D0-00805FC1270E} = s 'Connection Manager Class'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
		}
	}
}
)";

}  // namespace

KRL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(clsid, CLSID_ConnectionManager))
        return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<ClassFactory<ConnectionManager>> factory = ClassFactory<ConnectionManager>::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    // QueryInterface takes the caller's reference and the local one goes on return, so an
    // unsupported iid leaves no factory behind.
    return factory->QueryInterface(iid, object);
}

KRL_SERVER_EXPORT HRESULT DllCanUnloadNow() {
    // S_OK lets COM unload the library, so it is given only while nothing holds a module lock.
    return ComModuleLockCount() == 0 ? S_OK : S_FALSE;
}

KRL_SERVER_EXPORT HRESULT DllRegisterServer() {
    return RegistrarRegisterThisModule(kRegistrationScript);
}

KRL_SERVER_EXPORT HRESULT DllUnregisterServer() {
    return RegistrarUnregisterThisModule(kRegistrationScript);
}
