/*
 * Loops on its own thread: start one overlapped read, wait for it or for the stop event, and hand
 * the bytes to the consumer before the next read. The thread works only on the shared block, whose
 * events are closed when the last reference goes.
 */
#include "message_reader.h"

#include <algorithm>

#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace clientcore {

MessageReader::MessageReader(HANDLE device, size_t bufferSize, StartRead start, TakeMessage take)
    : shared_(std::make_shared<Shared>(device, bufferSize, std::move(start), std::move(take))),
      thread_([shared = shared_] { Run(shared); }) {}

MessageReader::~MessageReader() {
    SetEvent(shared_->stop);
    if (std::this_thread::get_id() == thread_.get_id()) {
        thread_.detach();  // destroyed from inside the consumer: the thread ends after it
    } else {
        thread_.join();
    }
}

MessageReader::Shared::Shared(HANDLE device, size_t bufferSize, StartRead start, TakeMessage take)
    : device(device),
      bufferSize(bufferSize),
      start(std::move(start)),
      take(std::move(take)),
      stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      io(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

MessageReader::Shared::~Shared() {
    CloseHandle(io);
    CloseHandle(stop);
}

void MessageReader::Run(const std::shared_ptr<Shared>& shared) {
    driver::Bytes buffer(shared->bufferSize);
    OVERLAPPED overlapped{};
    overlapped.hEvent = shared->io;
    // The stop event comes first because the wait reports the lowest signalled index, so stopping
    // wins over a message that arrives at the same time.
    const HANDLE waits[] = {shared->stop, shared->io};
    while (WaitForSingleObject(shared->stop, 0) != WAIT_OBJECT_0) {
        if (!shared->start(buffer, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
            break;  // the handle no longer reads: its adapter went, or the driver stopped
        }
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            // CancelIo reaches only reads started by the calling thread, so it is called here and
            // not in the destructor. The waiting call after it keeps the buffer and the OVERLAPPED
            // alive until the cancelled read has let go of them.
            CancelIo(shared->device);
            DWORD ignored = 0;
            GetOverlappedResult(shared->device, &overlapped, &ignored, TRUE);
            return;
        }
        DWORD bytes = 0;
        if (!GetOverlappedResult(shared->device, &overlapped, &bytes, FALSE)) {
            break;
        }
        // The view points into the buffer that the next read overwrites, so the consumer must copy
        // what it keeps.
        shared->take(driver::ByteView(buffer.data(), std::min<size_t>(bytes, buffer.size())));
    }
    WaitForSingleObject(shared->stop, INFINITE);
}

}  // namespace clientcore
