// A thread of the library that keeps one overlapped read pending on a device handle (plug-and-play
// messages on the device, adapter messages on an adapter's handle) and hands each message read to
// its consumer on that thread. The consumer never waits for another thread of the library's
// users. Destruction stops the thread and cancels its read; it may run on the reader's own thread
// (from inside the consumer), which then ends after the consumer returns without touching it.
#pragma once

#include <functional>
#include <memory>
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

private:
    // What the thread uses, shared with it so that it outlives a reader destroyed on the thread.
    struct Shared {
        Shared(HANDLE device, size_t bufferSize, StartRead start, TakeMessage take);
        ~Shared();
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        const HANDLE device;
        const size_t bufferSize;
        const StartRead start;
        const TakeMessage take;
        const HANDLE stop;
        const HANDLE io;
    };
    static void Run(const std::shared_ptr<Shared>& shared);

    const std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace clientcore
