// Threads: creation, resumption, exit codes, ids and sleeping.
#pragma once

#include "win32/types.h"

// Starts `start(parameter)` on a new thread; its result becomes the exit code. With
// CREATE_SUSPENDED the thread waits before calling `start` until ResumeThread. The handle is
// waitable (signalled once the thread has ended) and stays valid after the thread ended, until it
// is closed. Attributes and stack size are ignored. `thread_id` (may be null) receives the id.
// Failure answers null with ERROR_NOT_ENOUGH_MEMORY.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creation_flags,
                    LPDWORD thread_id);

// Lowers the suspend count of a thread created suspended and answers the count before; the thread
// starts when it reaches 0. A running thread answers 0. (DWORD)-1 with ERROR_INVALID_HANDLE for a
// handle that is no thread.
DWORD ResumeThread(HANDLE thread);

// POSIX cannot suspend a running thread: always (DWORD)-1 with ERROR_NOT_SUPPORTED. Callers stop
// threads cooperatively instead.
DWORD SuspendThread(HANDLE thread);

// The exit code of an ended thread, or STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);

// The calling thread's 32-bit id: non-zero, unique in the process, fixed for the thread's life.
DWORD GetCurrentThreadId();

// Sleeps at least `milliseconds`; 0 gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
