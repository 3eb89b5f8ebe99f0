// Device I/O: opening a device by its path, control requests, reads and writes, synchronous or
// overlapped, with Windows semantics. Only device paths exist here: "\\.\NAME" opens the device
// NAME of the local namespace, "\\.\Globals\NAME" the one of the global namespace (the two are
// separate: a device of one namespace is not found through the other path). Devices come from
// drivers (win32/device_io_driver.h).
//
// Overlapped calls (a handle opened with FILE_FLAG_OVERLAPPED and an OVERLAPPED record) reset the
// record's event when they start; a call the driver completes at once answers TRUE (or FALSE with
// its error), one it keeps answers FALSE with ERROR_IO_PENDING. Completion writes the record's
// status and byte count, then sets its event and signals the device handle. Without an OVERLAPPED
// record, or on a handle opened without FILE_FLAG_OVERLAPPED, a call waits for its completion.
// The caller's buffers and OVERLAPPED record must stay valid until the I/O completes. A call
// that runs out of memory before the driver has its request fails with ERROR_NOT_ENOUGH_MEMORY
// and leaves nothing pending.
#pragma once

#include "win32/types.h"

// Control code layout: device type, required access, function number and transfer method.
constexpr DWORD CTL_CODE(DWORD device_type, DWORD function, DWORD method, DWORD access) {
    return (device_type << 16) | (access << 14) | (function << 2) | method;
}
constexpr DWORD FILE_DEVICE_NETWORK = 0x12;
constexpr DWORD METHOD_BUFFERED = 0;
constexpr DWORD FILE_ANY_ACCESS = 0;

// OVERLAPPED::Internal of an operation still in progress.
constexpr ULONG_PTR STATUS_PENDING = 0x103;
inline bool HasOverlappedIoCompleted(const OVERLAPPED* overlapped) {
    return __atomic_load_n(&overlapped->Internal, __ATOMIC_ACQUIRE) != STATUS_PENDING;
}

// Opens a device path. Access, sharing, disposition and attributes are accepted as given; of the
// flags only FILE_FLAG_OVERLAPPED matters. INVALID_HANDLE_VALUE on failure: ERROR_FILE_NOT_FOUND
// when no driver has the device, ERROR_NOT_SUPPORTED for a path that is no device path,
// ERROR_INVALID_PARAMETER for a null path, or the error the driver answered. The handle is closed
// with CloseHandle: the last close cancels the I/O still pending on it, then closes the device.
// The handle is waitable: signalled when an I/O on it completes, reset when one starts.
HANDLE CreateFileW(LPCWSTR file_name, DWORD desired_access, DWORD share_mode,
                   LPSECURITY_ATTRIBUTES security_attributes, DWORD creation_disposition,
                   DWORD flags_and_attributes, HANDLE template_file);

// A control request with `input_size` bytes of input and room for `output_size` bytes of answer.
// `bytes_returned` receives the answer's size when the call completes at once (also for a failure
// such as ERROR_MORE_DATA). ERROR_INVALID_HANDLE for a handle that is no device handle,
// ERROR_INVALID_PARAMETER for a null buffer with a non-zero size.
BOOL DeviceIoControl(HANDLE device, DWORD control_code, LPVOID input, DWORD input_size,
                     LPVOID output, DWORD output_size, LPDWORD bytes_returned,
                     LPOVERLAPPED overlapped);

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read,
              LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
               LPOVERLAPPED overlapped);

// The outcome of an overlapped operation. Still in progress: without `wait` FALSE with
// ERROR_IO_INCOMPLETE; with `wait` it waits for the record's event (for the device handle when the
// record has none) and looks again. Completed: its byte count and TRUE, or FALSE with its error.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytes_transferred,
                         BOOL wait);

// Cancels the I/O that the calling thread started on the handle and that is still pending: each
// completes with ERROR_OPERATION_ABORTED, its event set, before CancelIo returns.
BOOL CancelIo(HANDLE file);

// Cancels the pending I/O on the handle that was started with `overlapped`, by whichever thread,
// or all of the handle's pending I/O when `overlapped` is null; each completes as with CancelIo.
// FALSE with ERROR_NOT_FOUND when nothing matching is pending.
BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped);
