// The four entry points of an in-process COM server library. A server defines them with
// KRL_SERVER_EXPORT, the only symbols it exports.
#pragma once

#include "com/guid.h"
#include "win32/types.h"

#define KRL_SERVER_EXPORT extern "C" [[gnu::visibility("default")]]

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, LPVOID* object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
