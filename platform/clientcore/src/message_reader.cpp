#include "message_reader.h"

#include <algorithm>

#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace clientcore {

MessageReader::MessageReader(HANDLE device, size_t bufferSize, StartRead start, TakeMessage take)
    : device_(device),
      buffer_size_(bufferSize),
      start_(std::move(start)),
      take_(std::move(take)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      io_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_([this] { Run(); }) {}

MessageReader::~MessageReader() {
    SetEvent(stop_);
    thread_.join();
    CloseHandle(io_);
    CloseHandle(stop_);
}

void MessageReader::Run() {
    driver::Bytes buffer(buffer_size_);
    OVERLAPPED overlapped{};
    overlapped.hEvent = io_;
    const HANDLE waits[] = {stop_, io_};
    for (;;) {
        if (!start_(buffer, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
            break;  // the handle no longer reads: its adapter went, or the driver stopped
        }
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            CancelIo(device_);
            DWORD ignored = 0;
            GetOverlappedResult(device_, &overlapped, &ignored, TRUE);
            return;
        }
        DWORD bytes = 0;
        if (!GetOverlappedResult(device_, &overlapped, &bytes, FALSE)) {
            break;
        }
        take_(driver::ByteView(buffer.data(), std::min<size_t>(bytes, buffer.size())));
    }
    WaitForSingleObject(stop_, INFINITE);
}

}  // namespace clientcore
