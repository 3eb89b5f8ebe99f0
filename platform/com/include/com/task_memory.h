// Task memory: the allocator through which a COM object hands memory to its caller, who frees it
// with CoTaskMemFree. Every module of the process shares the C heap underneath.
#pragma once

#include "win32/types.h"

// Null when the memory cannot be had.
LPVOID CoTaskMemAlloc(SIZE_T size);
// Null is allowed.
void CoTaskMemFree(LPVOID memory);
