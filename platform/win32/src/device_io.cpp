// CreateFileW on device paths, DeviceIoControl, ReadFile, WriteFile, GetOverlappedResult, CancelIo,
// CancelIoEx.
#include "win32/device_io.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string_view>

#include "device_io_file.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace win32 {
namespace {

constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
constexpr std::u16string_view kGlobalPrefix = u"Globals\\";

// Folds only A to Z, so other letters must match exactly and the result doesn't depend on the
// locale. The size test comes first because std::equal reads prefix.size() units of `text`
// unchecked.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

std::shared_ptr<DeviceFileObject> DeviceOf(HANDLE handle) {
    auto file = LookupObject<DeviceFileObject>(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return file;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Stores the byte count before looking at the error, so a failed request reports its count too.
// Issue calls this only for a request that has completed.
BOOL Outcome(const RequestImpl& request, LPDWORD bytes) {
    if (bytes != nullptr) {
        *bytes = request.Transferred();
    }
    DWORD error = request.Error();
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// One call's arguments in a common form, seen from the driver: ReadFile fills only the output
// half, WriteFile only the input half, DeviceIoControl both.
struct Transfer {
    IoKind kind;
    DWORD controlCode;
    const void* input;
    DWORD inputSize;
    void* output;
    DWORD outputSize;
};

// The request of one call, its OVERLAPPED record (if any) marked pending; null, with the error
// set, when the record's event cannot be used.
std::shared_ptr<RequestImpl> MakeRequest(const std::shared_ptr<DeviceFileObject>& file,
                                         const Transfer& transfer, LPOVERLAPPED overlapped) {
    RequestImpl::Params params;
    params.kind = transfer.kind;
    params.controlCode = transfer.controlCode;
    const BYTE* input = static_cast<const BYTE*>(transfer.input);
    // The input is copied, so the caller may reuse its buffer once the call returns. The output
    // stays a plain pointer, so for a pending request that buffer must remain valid until
    // completion.
    params.input.assign(input, input + transfer.inputSize);
    params.output = static_cast<BYTE*>(transfer.output);
    params.outputCapacity = transfer.outputSize;
    params.overlapped = overlapped;
    // The I/O holds its own reference to the event, as Windows does.
    if (overlapped != nullptr && overlapped->hEvent != nullptr &&
        (!ResetEvent(overlapped->hEvent) ||
         !DuplicateHandle(GetCurrentProcess(), overlapped->hEvent, GetCurrentProcess(),
                          &params.event, 0, FALSE, DUPLICATE_SAME_ACCESS))) {
        // ResetEvent or DuplicateHandle has set the error by now. The reset happens before the
        // request exists, so a signal left over from an earlier use can't pass for this
        // completion.
        return nullptr;
    }
    std::shared_ptr<RequestImpl> request;
    try {
        request = std::make_shared<RequestImpl>(std::move(params), file);
    } catch (...) {
        // No request came into being to take over the duplicated event, so it has to be closed
        // here.
        if (params.event != nullptr) {
            CloseHandle(params.event);
        }
        throw;
    }
    if (overlapped != nullptr) {
        // Written only once the request exists, so a call that fails above leaves the record
        // untouched. Internal goes last, with release order: a thread that reads the pending
        // status with acquire order also sees the cleared count.
        std::atomic_ref(overlapped->InternalHigh).store(0, std::memory_order_relaxed);
        std::atomic_ref(overlapped->Internal).store(STATUS_PENDING, std::memory_order_release);
    }
    return request;
}

// Issues one request: overlapped when the handle and the call are, else it waits for completion.
// Memory that runs out before the driver has the request fails the call with
// ERROR_NOT_ENOUGH_MEMORY, and nothing of the request stays pending.
BOOL Issue(HANDLE handle, const Transfer& transfer, LPDWORD bytes, LPOVERLAPPED overlapped) {
    auto file = DeviceOf(handle);
    if (!file) {
        return FALSE;
    }
    if ((transfer.input == nullptr && transfer.inputSize != 0) ||
        (transfer.output == nullptr && transfer.outputSize != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::shared_ptr<RequestImpl> request;
    try {
        request = MakeRequest(file, transfer, overlapped);
        if (!request) {
            return FALSE;
        }
        // A request that the file does not accept is completed here with an error, so the code
        // below finds it finished and reports the failure through Outcome like any other result.
        if (!file->Start(request)) {
            request->Complete(ERROR_INVALID_HANDLE, {});
        }
    } catch (const std::bad_alloc&) {
        if (request) {
            request->Complete(ERROR_NOT_ENOUGH_MEMORY, {});
        }
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Both must hold for an early return. An overlapped handle without a record waits, and so does
    // a record on a handle opened without FILE_FLAG_OVERLAPPED. A request that is already done
    // gives its real result instead of ERROR_IO_PENDING; *bytes is left alone while the request is
    // pending.
    if (file->overlapped() && overlapped != nullptr) {
        if (!request->IsCompleted()) {
            return Fail(ERROR_IO_PENDING);
        }
    } else {
        request->Wait();
    }
    return Outcome(*request, bytes);
}

}  // namespace
}  // namespace win32

HANDLE CreateFileW(LPCWSTR file_name, DWORD /*desired_access*/, DWORD /*share_mode*/,
                   LPSECURITY_ATTRIBUTES /*security_attributes*/, DWORD /*creation_disposition*/,
                   DWORD flags_and_attributes, HANDLE /*template_file*/) {
    using namespace win32;
    if (file_name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string_view path(file_name);
    if (!path.starts_with(kDevicePrefix)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    path.remove_prefix(kDevicePrefix.size());
    DeviceNamespace space = DeviceNamespace::Local;
    if (StartsWithIgnoringCase(path, kGlobalPrefix)) {
        space = DeviceNamespace::Global;
        path.remove_prefix(kGlobalPrefix.size());
    }
    // The answer when no device name follows the prefix; OpenDeviceFile isn't called then.
    DWORD error = ERROR_FILE_NOT_FOUND;
    std::unique_ptr<DeviceFile> file;
    if (!path.empty()) {
        file = OpenDeviceFile(space, path, error);
    }
    if (!file) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    bool overlapped = (flags_and_attributes & FILE_FLAG_OVERLAPPED) != 0;
    return InsertObject(std::make_shared<DeviceFileObject>(std::move(file), overlapped));
}

BOOL DeviceIoControl(HANDLE device, DWORD control_code, LPVOID input, DWORD input_size,
                     LPVOID output, DWORD output_size, LPDWORD bytes_returned,
                     LPOVERLAPPED overlapped) {
    return win32::Issue(
        device,
        {win32::IoKind::DeviceControl, control_code, input, input_size, output, output_size},
        bytes_returned, overlapped);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read,
              LPOVERLAPPED overlapped) {
    return win32::Issue(file, {win32::IoKind::Read, 0, nullptr, 0, buffer, bytes_to_read},
                        bytes_read, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
               LPOVERLAPPED overlapped) {
    return win32::Issue(file, {win32::IoKind::Write, 0, buffer, bytes_to_write, nullptr, 0},
                        bytes_written, overlapped);
}

BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytes_transferred,
                         BOOL wait) {
    using namespace win32;
    if (!DeviceOf(file)) {
        return FALSE;
    }
    if (overlapped == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // A finished request skips the wait, since its event may already have been reset or consumed
    // by another wait.
    if (!HasOverlappedIoCompleted(overlapped)) {
        if (!wait) {
            return Fail(ERROR_IO_INCOMPLETE);
        }
        // Without an event in the record, the file handle itself is waited on. Requests on the
        // same handle share it, so the signal may belong to another one; hence the second check
        // after the wait.
        HANDLE signal = overlapped->hEvent != nullptr ? overlapped->hEvent : file;
        if (WaitForSingleObject(signal, INFINITE) != WAIT_OBJECT_0) {
            return FALSE;
        }
        if (!HasOverlappedIoCompleted(overlapped)) {
            return Fail(ERROR_IO_INCOMPLETE);
        }
    }
    // Internal is read as a Win32 error code once the request is done. The acquire load must come
    // before the count is read, so that a count published ahead of the status is visible too.
    DWORD error =
        static_cast<DWORD>(std::atomic_ref(overlapped->Internal).load(std::memory_order_acquire));
    if (bytes_transferred != nullptr) {
        *bytes_transferred = static_cast<DWORD>(
            std::atomic_ref(overlapped->InternalHigh).load(std::memory_order_relaxed));
    }
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL CancelIo(HANDLE file) {
    auto object = win32::DeviceOf(file);
    if (!object) {
        return FALSE;
    }
    // Picks requests by the calling thread, so those issued by other threads on the same handle go
    // on; CancelIoEx picks by record instead.
    object->CancelFrom(std::this_thread::get_id());
    return TRUE;
}

BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
    auto object = win32::DeviceOf(file);
    if (!object) {
        return FALSE;
    }
    // The request may have completed just before, so ERROR_NOT_FOUND is an ordinary outcome that
    // callers should expect.
    return object->CancelOverlapped(overlapped) ? TRUE : win32::Fail(ERROR_NOT_FOUND);
}
