// Reading the driver's answer to an OID query: every length and offset in it is the driver's and
// is checked before the data is handed on.
#pragma once

#include "driverif/little_endian.h"
#include "drvlink/adapter_link.h"
#include "imd_tracer.h"

struct OidQueryOutcome {
    ImdResult result = ImdResult_Failure;
    unsigned length = 0;    // BufferTooSmall: the size the driver needs; Success: data.size()
    driver::ByteView data;  // Success: the answer's data, within the transferred bytes
};

// The transferred answer of a query that left room for `room` bytes of data. An answer shorter
// than its header, or whose data lies outside the transferred bytes or exceeds the room, is
// traced as improper and fails.
OidQueryOutcome ReadOidQueryAnswer(driver::ByteView transferred, unsigned room, CImdTracer& tracer);
