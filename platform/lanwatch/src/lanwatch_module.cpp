// The entry points of liblanwatch.so: the in-process server of the WMI locator and the unsecured
// apartment (registered by DllRegisterServer, an installation step), and the COM security calls.
#include <atomic>
#include "com/class_factory.h"
#include "com/inproc_server.h"
#include "com/module_lock.h"
#include "com/registrar.h"
#include "lanwatch/wbem.h"
#include "wbem_services.h"

namespace {

constexpr char16_t kRegistrationScript[] =
    uR"(
HKCR
{
	NoRemove CLSID
	{
		ForceRemove {4590F811-1D3A-11D0-891F-00AA004B2E24} = s 'WBEM Locator'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
		}
		ForceRemove {49BD2028-1523-11D1-AD79-00C04FD8FDFF} = s 'Unsecured Apartment'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
		}
	}
}
)";

template <class T>
HRESULT FactoryOf(REFIID iid, LPVOID* object) {
    ComPtr<ClassFactory<T>> factory = ClassFactory<T>::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    return factory->QueryInterface(iid, object);
}

std::atomic<bool> g_security_initialized{false};

}  // namespace

KRL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(clsid, CLSID_WbemLocator))
        return FactoryOf<lanwatch::WbemLocator>(iid, object);
    if (IsEqualGUID(clsid, CLSID_UnsecuredApartment))
        return FactoryOf<lanwatch::UnsecuredApartment>(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

KRL_SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return ComModuleLockCount() == 0 ? S_OK : S_FALSE;
}

KRL_SERVER_EXPORT HRESULT DllRegisterServer() {
    return RegistrarRegisterThisModule(kRegistrationScript);
}

KRL_SERVER_EXPORT HRESULT DllUnregisterServer() {
    return RegistrarUnregisterThisModule(kRegistrationScript);
}

HRESULT CoInitializeSecurity(void* /*descriptor*/, LONG services, void* authentication_services,
                             void* /*reserved1*/, DWORD authn_level, DWORD imp_level,
                             void* /*auth_list*/, DWORD /*capabilities*/, void* /*reserved3*/) {
    if ((services == -1) != (authentication_services == nullptr) || authn_level > 6 ||
        imp_level > 4) {
        return E_INVALIDARG;
    }
    return g_security_initialized.exchange(true) ? RPC_E_TOO_LATE : S_OK;
}

HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD /*authn_service*/, DWORD /*authz_service*/,
                          OLECHAR* /*server_name*/, DWORD authn_level, DWORD imp_level,
                          void* /*auth_info*/, DWORD /*capabilities*/) {
    // Only the library's services are proxies here; they run in the caller's process.
    if (ImplementationOf<lanwatch::WbemServices, IWbemServices>(proxy) == nullptr ||
        authn_level > 6 || imp_level > 4) {
        return E_INVALIDARG;
    }
    return S_OK;
}
