// Dispatch of one plug-and-play message read from the root handle to the root's listeners.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drvlink/imd_main.h"
#include "imd_tracer.h"

void DispatchPnpMessage(const uint8_t* message, size_t bytes, CImdTracer& tracer,
                        IImdMainListener& listeners);
