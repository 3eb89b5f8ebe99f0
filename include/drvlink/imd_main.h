// The root object of drvlink: the driver's device, adapter enumeration, adapter links and
// plug-and-play events. CreateImdMain is the library's only export.
#pragma once

#include <cstdint>

#include "drvlink/adapter_info.h"
#include "drvlink/adapter_link.h"
#include "drvlink/ref_manage.h"

// Plug-and-play events delivered by IImdMainListener::OnImdMainEvent. 2 and 3 are the driver's
// own and carry no name.
enum ImdPnpEvent : unsigned {
    ImdPnpEvt_AdapterRemoved = 0,
    ImdPnpEvt_AdapterAdded = 1,
};

// Implemented by the client, no reference counting; kept alive until it unregisters. Calls come
// under the root's listener lock for reading: never register or unregister from inside one.
class DRVLINK_INTERFACE IImdMainListener {
public:
    virtual void OnImdMainEvent(unsigned event, const char16_t* adapterName) = 0;  // name or null
    virtual void OnImdMainTrace(const char16_t* line) = 0;

protected:
    ~IImdMainListener() = default;
};

class DRVLINK_INTERFACE IImdMain : public IRefManage {
public:
    virtual int GetVersion() = 0;  // 0x1001
    // The file version of libdrvlink.so itself; all four out pointers must be given.
    virtual bool GetBuildVersion(int* major, int* minor, int* build, int* revision) = 0;
    virtual void SetTraceLevel(int level, int driverLevel) = 0;
    virtual void RegisterListener(IImdMainListener* listener) = 0;
    virtual bool UnregisterListener(IImdMainListener* listener) = 0;
    // Null device name: "GAVEX".
    virtual bool Initialize(const char16_t* deviceName, bool enableEvents) = 0;
    virtual void UnInitialize() = 0;
    virtual IAdapterInfoIter* EnumAdapters() = 0;  // one reference for the caller, or null
    virtual IImdAdapterLink* CreateAdapterLink(IAdapterInfo* info) = 0;  // likewise
    virtual void Configure(int first, int second) = 0;

protected:
    ~IImdMain() = default;
};

// Versions above 0x1000 give a new root with one reference; others give null.
extern "C" __attribute__((visibility("default"))) IImdMain* CreateImdMain(
    unsigned requestedVersion);
