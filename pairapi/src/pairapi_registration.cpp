/*
 * Registers and unregisters the module's class script and type library under the module's own
 * path. Both directions start from ModulePath and stop with E_FAIL when it gives no path, and both
 * use the same script and type library description. Registration runs its two steps inside one
 * registry transaction; unregistration runs them one after the other.
 */
#include "pairapi_registration.h"

#include <string>

#include "com/registrar.h"
#include "pairapi/pairapi.h"
#include "registry/registry.h"
#include "win32/module.h"

namespace {

constexpr TypeLibInterface kInterfaces[] = {
    {&IID_IKrlApi, u"IKrlApi"},
    {&IID_IKrlApiListener, u"IKrlApiListener"},
    {&IID_IKrlAdapterInfoEnum, u"IKrlAdapterInfoEnum"},
    {&IID_IKrlAdapterInfo, u"IKrlAdapterInfo"},
    {&IID_IKrlAdapter, u"IKrlAdapter"},
    {&IID_IKrlAdapterListener, u"IKrlAdapterListener"},
    {&IID_IKrlAttrListEnum, u"IKrlAttrListEnum"},
    {&IID_IKrlAttrList, u"IKrlAttrList"},
    {&IID_IKrlUpnpDevice, u"IKrlUpnpDevice"},
    {&IID_IKrlEngine, u"IKrlEngine"},
    {&IID_IKrlEngineListener, u"IKrlEngineListener"},
    {&IID_IKrlSupplicant, u"IKrlSupplicant"},
    {&IID_IKrlSupplicantListener, u"IKrlSupplicantListener"},
    {&IID_IKrlAdapter2, u"IKrlAdapter2"},
    {&IID_IKrlEngine2, u"IKrlEngine2"},
    {&IID_IKrlSupplicant2, u"IKrlSupplicant2"},
    {&IID_IKrlAdapterInfo2, u"IKrlAdapterInfo2"},
    {&IID_IKrlAdapterInfoEnum2, u"IKrlAdapterInfoEnum2"},
};

// Gives an empty string when the path cannot be had whole: the call returns 0 on failure and the
// buffer size, 4096, when it had to cut the path, and both end as length 0.
std::u16string ModulePath() {
    std::u16string path(4096, u'\0');
    const DWORD length =
        GetModuleFileNameW(KrlThisModule(), path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

}  // namespace

const TypeLibDescription kPairapiTypeLibrary = {
    LIBID_PAIRAPILib,       kPairapiLibMajorVersion,     kPairapiLibMinorVersion,
    kPairapiLibLocale,      u"pairapi 1.0 Type Library", kInterfaces,
    std::size(kInterfaces),
};

HRESULT RegisterPairapiServer() {
    const std::u16string path = ModulePath();
    if (path.empty())
        return E_FAIL;
    // One transaction for the class and the type library: the module registers itself at every
    // load, and a registration that is already in place then costs a few reads and no write.
    HRESULT hr = S_OK;
    // The body reports to the transaction as an LSTATUS, so any failed HRESULT becomes
    // ERROR_CANTWRITE there, while hr keeps the exact reason for the caller.
    const LSTATUS status = KrlRegTransaction(true, [&] {
        hr = RegistrarRegister(kKrlApiRegistrationScript, {{u"MODULE", path}});
        if (SUCCEEDED(hr))
            hr = RegisterTypeLibDescription(kPairapiTypeLibrary, path.c_str());
        return SUCCEEDED(hr) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
    // Checked before status, which would show only the generic ERROR_CANTWRITE; status matters
    // when both steps succeeded but the transaction itself failed.
    if (FAILED(hr))
        return hr;
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterPairapiServer() {
    const std::u16string path = ModulePath();
    if (path.empty())
        return E_FAIL;
    // A failure here returns early and leaves the type library registered.
    HRESULT hr = RegistrarUnregister(kKrlApiRegistrationScript, {{u"MODULE", path}});
    if (FAILED(hr))
        return hr;
    return UnRegisterTypeLibDescription(kPairapiTypeLibrary);
}
