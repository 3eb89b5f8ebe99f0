// The read loop of the plug-and-play thread and of the adapter link's receive thread: one
// overlapped read outstanding at a time until the stop event is set; a read that cannot be
// started is retried every 2000 ms; each completed read is handed on with its byte count. A read
// still outstanding at the stop is cancelled and collected before the loop returns, so the driver
// never completes into a buffer or OVERLAPPED that is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imd_tracer.h"
#include "win32/types.h"

struct ReadLoopTexts {
    const char16_t* readFailed;    // "%i": the system error
    const char16_t* resultFailed;  // "%i": the system error
};

// Starts one overlapped read into the buffer: the call's result, as ReadFile answers.
using StartRead = std::function<BOOL(std::vector<uint8_t>& buffer, OVERLAPPED* overlapped)>;
// A completed read; may resize the buffer for the next one.
using TakeRead = std::function<void(std::vector<uint8_t>& buffer, size_t bytes)>;

void RunOverlappedReadLoop(HANDLE device, HANDLE stopEvent, HANDLE ioEvent, CImdTracer& tracer,
                           const ReadLoopTexts& texts, std::vector<uint8_t>& buffer,
                           const StartRead& startRead, const TakeRead& takeRead);
