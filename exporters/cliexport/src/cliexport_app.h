// CCliexportApp, the module's application object: its start (InitInstance, when the module
// loads) makes the module's class map and type library ready, its end (ExitInstance, when the
// module unloads) takes them down. The entry points ask it for the class object, the unload test
// and the registration of WcTqzProfileExporter (cliexport.rgs; %MODULE% is the module's path)
// with the type library CLIEXPORTLib.
#pragma once

#include "com/guid.h"
#include "com/type_library.h"

extern const char16_t kCliexportClassScript[];
extern const TypeLibDescription kCliexportTypeLibrary;

class CCliexportApp {
public:
    bool InitInstance();
    int ExitInstance();

    // CLASS_E_CLASSNOTAVAILABLE also when the application has not started or has ended.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) const;
    // The application's unload test: no object or lock of the module is left.
    HRESULT CanUnloadNow() const;
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;

    static CCliexportApp& Instance();

private:
    bool running_ = false;
};
