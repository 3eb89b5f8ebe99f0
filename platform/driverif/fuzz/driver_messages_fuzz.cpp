// Driver messages and answers are outside input for the adapter link: every decoder of that
// direction must refuse malformed bytes without reading outside them.
#include <cstddef>
#include <cstdint>

#include "driverif/channel_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    driver::ByteView in(data, size);
    driver::DecodePnpAdapterName(in);
    driver::DecodeEnumeration(in);
    driver::DecodeOidQueryAnswer(in);
    driver::DecodeU32(in);
    if (auto message = driver::DecodeAdapterMessage(in)) {
        driver::DecodeAdapterEvent(message->payload);
        driver::DecodeControl(message->payload);
        driver::DecodeTraceText(message->payload);
        driver::ClassifyLlcSnap(message->payload);
    }
    return 0;
}
