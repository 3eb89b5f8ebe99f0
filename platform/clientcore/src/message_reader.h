// A thread of the library that keeps one overlapped read pending on a device handle (plug-and-play
// messages on the device, adapter messages on an adapter's handle) and hands each message read to
// its consumer on that thread. The consumer never waits for another thread of the library's
// users. Destruction stops the thread and cancels its read.
#pragma once

#include <functional>
#include <thread>

#include "driverif/little_endian.h"
#include "win32/types.h"

namespace clientcore {

class MessageReader {
public:
    // Starts one read into `buffer` with `overlapped`, as ReadFile or DeviceIoControl does.
    using StartRead = std::function<BOOL(driver::Bytes& buffer, OVERLAPPED* overlapped)>;
    using TakeMessage = std::function<void(driver::ByteView message)>;

    MessageReader(HANDLE device, size_t bufferSize, StartRead start, TakeMessage take);
    ~MessageReader();
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;

    // Whether the calling thread is the reader's own.
    bool IsReaderThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run();

    const HANDLE device_;
    const size_t buffer_size_;
    const StartRead start_;
    const TakeMessage take_;
    const HANDLE stop_;
    const HANDLE io_;
    std::thread thread_;
};

}  // namespace clientcore
