// Handles of kernel objects: closing, duplicating and the two pseudo-handles.
#pragma once

#include "win32/types.h"

// Drops one handle. The object goes when its last handle is closed and nothing else holds it (a
// running thread holds its own object). Closing a pseudo-handle does nothing and succeeds; an
// unknown handle fails with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE object);

// Makes a second handle to the object of `source_handle`; both processes must be
// GetCurrentProcess() (ERROR_INVALID_PARAMETER otherwise). GetCurrentThread() as the source gives a
// real handle to the calling thread. The access mask is kept by no one: handles of this layer carry
// every right. DUPLICATE_CLOSE_SOURCE closes the source handle.
BOOL DuplicateHandle(HANDLE source_process, HANDLE source_handle, HANDLE target_process,
                     LPHANDLE target_handle, DWORD desired_access, BOOL inherit_handle,
                     DWORD options);

// Pseudo-handles: the values (HANDLE)-1 and (HANDLE)-2, as on Windows; not waitable.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
