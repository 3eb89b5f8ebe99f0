// Per-thread COM apartment bookkeeping.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// The first call of a thread enters the model that `co_init` names (bit COINIT_APARTMENTTHREADED)
// and answers S_OK; each further call with the same model answers S_FALSE and must be balanced by
// CoUninitialize too; a different model answers RPC_E_CHANGED_MODE and counts nothing. A non-null
// `reserved` answers E_INVALIDARG.
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);

// Balances one successful CoInitializeEx; the thread leaves its apartment with the last one.
// Without a matching call it does nothing.
void CoUninitialize();
