// Dispatch of one adapter message read from an adapter handle: EAPOL frames, adapter events,
// driver trace text, control messages, data frames and LLC/SNAP frames. Every length and offset
// in the message is the driver's and is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drvlink/adapter_link.h"
#include "imd_tracer.h"

// Bounds of a receive-buffer size that the driver may ask for.
constexpr uint32_t kMinReceiveBufferBytes =
    12;  // one message header (anything less holds no message)
constexpr uint32_t kMaxReceiveBufferBytes = 64 * 1024;

// Hands the message to the listener and traces it. Returns the receive-buffer size the driver
// asked for (control code 1, within the bounds above), or 0 when the buffer stays as it is.
uint32_t DispatchAdapterMessage(const uint8_t* message, size_t bytes, CImdTracer& tracer,
                                IImdAdapterLinkListener& listener);
