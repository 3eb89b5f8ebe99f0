/*
 * Runs reads on a device one at a time until told to stop. Each round starts a read through
 * startRead, waits for the stop event or the completion, and gives the bytes to takeRead. A
 * failure is traced and the loop goes on.
 */
#include "overlapped_read_loop.h"

#include <algorithm>

#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace {

constexpr DWORD kReadRetryMs = 2000;

}  // namespace

void RunOverlappedReadLoop(HANDLE device, HANDLE stopEvent, HANDLE ioEvent, CImdTracer& tracer,
                           const ReadLoopTexts& texts, std::vector<uint8_t>& buffer,
                           const StartRead& startRead, const TakeRead& takeRead) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = ioEvent;
    const HANDLE waits[] = {stopEvent, ioEvent};
    bool pending = false;
    for (;;) {
        DWORD waitMs = INFINITE;
        if (startRead(buffer, &overlapped) || GetLastError() == ERROR_IO_PENDING) {
            pending = true;
        } else {
            tracer.Trace(2, texts.readFailed, static_cast<int>(GetLastError()));
            // No read is outstanding, so a signal left on ioEvent must not pass for a completion.
            ResetEvent(ioEvent);
            waitMs = kReadRetryMs;
        }
        const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, waitMs);
        if (waited == WAIT_TIMEOUT) {
            continue;
        }
        // If both events are set the lower index, the stop, wins, and pending stays true for the
        // collection below.
        if (waited != WAIT_OBJECT_0 + 1) {
            break;  // stop, or a wait that can no longer succeed
        }
        pending = false;
        DWORD bytes = 0;
        if (GetOverlappedResult(device, &overlapped, &bytes, FALSE)) {
            takeRead(buffer, std::min<size_t>(bytes, buffer.size()));
        } else {
            tracer.Trace(2, texts.resultFailed, static_cast<int>(GetLastError()));
        }
    }
    CancelIo(device);
    if (pending) {
        DWORD bytes = 0;
        GetOverlappedResult(device, &overlapped, &bytes, TRUE);
    }
}
