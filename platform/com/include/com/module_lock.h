// The lock count of the COM server module that this code is linked into: every live object and
// every IClassFactory::LockServer(TRUE) holds one. Each shared library has its own count (the
// symbols are hidden), which its DllCanUnloadNow reads.
#pragma once

#include "win32/types.h"

void ComModuleLock();
void ComModuleUnlock();
LONG ComModuleLockCount();
