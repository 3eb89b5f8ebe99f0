// The registration of a server for the class UPnPDeviceFinder, shared by libupnp.so and the
// fake control point's library: HKCR\CLSID\{...}\InprocServer32 naming the calling module.
#pragma once

#include "com/hresult.h"
#include "win32/types.h"

namespace upnp {

// `module` is an address inside the server library (KrlThisModule() of the caller).
HRESULT RegisterFinderServer(HMODULE module);
HRESULT UnregisterFinderServer(HMODULE module);

}  // namespace upnp
