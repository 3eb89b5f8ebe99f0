// CwlanexportModule: the module's one class (KrlNwProfileExporter), its registration scripts
// (wlanexport.rgs for the class, wlanexport_appid.rgs for the AppID; %MODULE% is the module's path
// and %APPID% the AppID) and its type library wlanexportLib.
#pragma once

#include "com/guid.h"
#include "com/type_library.h"

extern const char16_t kWlanexportClassScript[];
extern const char16_t kWlanexportAppIdScript[];
extern const TypeLibDescription kWlanexportTypeLibrary;

class CwlanexportModule {
public:
    static HRESULT GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
    static HRESULT CanUnloadNow();
    // The class, its AppID and the type library, or their removal.
    static HRESULT RegisterServer();
    static HRESULT UnregisterServer();
};
