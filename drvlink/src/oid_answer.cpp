#include "oid_answer.h"

#include <optional>

#include "driverif/channel_protocol.h"

OidQueryOutcome ReadOidQueryAnswer(driver::ByteView transferred, unsigned room,
                                   CImdTracer& tracer) {
    // The codec checks that the answer holds its header and, for status 0, that the data from
    // the driver's data offset to the end of the transferred bytes lies within them.
    const std::optional<driver::OidQueryAnswer> answer = driver::DecodeOidQueryAnswer(transferred);
    if (answer && answer->header.status == driver::kOidStatusBufferTooSmall) {
        return {ImdResult_BufferTooSmall, answer->header.length, {}};
    }
    if (answer && answer->header.status != driver::kOidStatusSuccess) {
        return {};
    }
    if (!answer || answer->data.size() > room) {
        tracer.Trace(1, u"ERROR, IMD GetOid returned improper out buffer length\n");
        return {};
    }
    return {ImdResult_Success, static_cast<unsigned>(answer->data.size()), answer->data};
}
