// The root object of wscproto (ISupplicantMain), its trace callback (ISupplicantMainListener)
// and the library's one export, CreateSupplicantMain.
#pragma once

#include <win32/types.h>

#include "wscproto/ISupplicant.h"

struct GUID;

// Implemented by the client; not reference counted. Called on whichever thread traces, also on
// several threads at once.
class ISupplicantMainListener {
public:
    virtual void OnSupplicantMainTrace(const WCHAR* line) = 0;

protected:
    ~ISupplicantMainListener() = default;
};

class ISupplicantMain {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;  // always E_NOTIMPL
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The trace sink, or null. The sink is dropped again by UnInitialize.
    virtual INT SetListener(ISupplicantMainListener* listener) = 0;
    // 1 error, 2 warning, 3 information, 4 packet dumps, 5 details.
    virtual INT SetTraceLevel(INT level) = 0;
    // The file version of the library's own module file; true when it could be read.
    virtual bool GetBuildVersion(INT* major, INT* minor, INT* build, INT* revision) = 0;
    virtual INT GetVersion() = 0;  // 0x1001
    virtual INT Initialize() = 0;
    virtual INT UnInitialize() = 0;
    // A new run object with one reference for the caller; a null out pointer answers 2.
    virtual INT CreateSupplicant(SuppMode mode, ISupplicant** supplicant) = 0;
    virtual ~ISupplicantMain() = default;
};

constexpr DWORD SUPPLICANT_MAIN_VERSION = 0x1001;

// A new root with one reference, or null for a requested version of 0x1000 or less.
extern "C" [[gnu::visibility("default")]] ISupplicantMain* CreateSupplicantMain(
    DWORD requestedVersion);
