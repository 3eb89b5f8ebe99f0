// Object creation through the registry, as Windows does it for in-process servers: a ProgID
// resolves to a CLSID under HKEY_CLASSES_ROOT\<ProgID>\CLSID; a CLSID to the library path under
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, which is loaded (dlopen) and asked for its
// class object through DllGetClassObject. Loaded servers stay loaded for the life of the process.
#pragma once

#include "com/class_factory.h"
#include "com/guid.h"
#include "com/unknown.h"

using CLSCTX = DWORD;
constexpr CLSCTX CLSCTX_INPROC_SERVER = 0x1;
constexpr CLSCTX CLSCTX_INPROC_HANDLER = 0x2;
constexpr CLSCTX CLSCTX_LOCAL_SERVER = 0x4;
constexpr CLSCTX CLSCTX_REMOTE_SERVER = 0x10;
constexpr CLSCTX CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Only in-process servers exist: a context without CLSCTX_INPROC_SERVER answers
// REGDB_E_CLASSNOTREG. An unregistered class answers REGDB_E_CLASSNOTREG, a library that does not
// load CO_E_DLLNOTFOUND, one without DllGetClassObject CO_E_ERRORINDLL. `server_info` must be
// null.
HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, LPVOID server_info, REFIID iid,
                         LPVOID* object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid,
                         LPVOID* object);

// The CLSID registered for `prog_id`; CO_E_CLASSSTRING when the ProgID is not registered or its
// CLSID value does not parse.
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, LPCLSID clsid);
