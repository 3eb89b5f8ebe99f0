/*
 * Writes and removes the registry entries of the finder's COM class by running one registrar
 * script with the module's own path filled in; both directions return E_FAIL without running it
 * when that path cannot be read.
 */
#include "upnp/finder_registration.h"

#include <string>

#include "com/registrar.h"
#include "win32/module.h"

namespace upnp {
namespace {

constexpr char16_t kRegistrationScript[] =
    uR"(
HKCR
{
	NoRemove CLSID
	{
		ForceRemove {E2085F28-FEB7-404A-B8E7-E659BDEAAA02} = s 'UPnPDeviceFinder Class'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
		}
	}
}
)";

// Empty when the module's path cannot be read.
RegistrarReplacements Replacements(HMODULE module) {
    std::u16string path(4096, u'\0');
    DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    // GetModuleFileNameW returns 0 on failure and the buffer size when it truncates, so a result
    // of 4096 empties the path just as 0 does.
    path.resize(length < path.size() ? length : 0);
    if (path.empty())
        return {};
    return {{u"MODULE", path}};
}

}  // namespace

HRESULT RegisterFinderServer(HMODULE module) {
    RegistrarReplacements replacements = Replacements(module);
    return replacements.empty() ? E_FAIL : RegistrarRegister(kRegistrationScript, replacements);
}

HRESULT UnregisterFinderServer(HMODULE module) {
    RegistrarReplacements replacements = Replacements(module);
    return replacements.empty() ? E_FAIL : RegistrarUnregister(kRegistrationScript, replacements);
}

}  // namespace upnp
