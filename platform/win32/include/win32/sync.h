// Events, waits, critical sections and interlocked operations.
#pragma once

#include <pthread.h>

#include "win32/types.h"

// Events. A manual-reset event stays signalled until ResetEvent and releases every waiter; an
// auto-reset event releases one wait and resets itself in doing so. Failure answers null.
// A name (1 to MAX_PATH - 1 units, case-sensitive) is shared by the processes of the calling user
// and exists as long as any process holds a handle to it, however that process ends. Creating an
// existing name answers a handle to it with ERROR_ALREADY_EXISTS (the flags are then ignored);
// otherwise the last error is ERROR_SUCCESS. The signal state of a named event is this process's
// own.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCWSTR name);
// A handle to an existing named event, or null with ERROR_FILE_NOT_FOUND. The access mask is
// accepted, not enforced.
HANDLE OpenEventW(DWORD desired_access, BOOL inherit_handle, LPCWSTR name);
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits for one object of any waitable kind (event, thread, device I/O). WAIT_OBJECT_0 when it is
// signalled, WAIT_TIMEOUT when `milliseconds` (INFINITE allowed, 0 = test only) pass first,
// WAIT_FAILED with ERROR_INVALID_HANDLE for an unknown handle or a pseudo-handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Waits for 1 to MAXIMUM_WAIT_OBJECTS objects. Without wait_all: WAIT_OBJECT_0 + the lowest index
// among the signalled objects, and only that object's wait is satisfied (an auto-reset event
// further up keeps its signal). With wait_all: WAIT_OBJECT_0 when all are signalled at once, and
// all are satisfied together; the same object twice fails with ERROR_INVALID_PARAMETER.
// A count of 0 or above 64 fails with ERROR_INVALID_PARAMETER.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);

// Critical sections are recursive: the owning thread may enter again and must leave as often.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Interlocked operations on 32-bit values, sequentially consistent. Increment and Decrement answer
// the new value; Exchange, CompareExchange and ExchangeAdd answer the value before the operation.
inline LONG InterlockedIncrement(volatile LONG* addend) {
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(volatile LONG* addend) {
    return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* destination, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline LONG InterlockedExchangeAdd(volatile LONG* addend, LONG value) {
    return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
