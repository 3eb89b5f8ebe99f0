// Requests from the client are outside input for the driver: every request decoder must refuse
// malformed bytes without reading outside them.
#include <cstddef>
#include <cstdint>

#include "driverif/channel_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    driver::ByteView in(data, size);
    driver::DecodeU32(in);
    driver::DecodeAdapterName(in);
    driver::DecodeOidHeader(in);
    driver::DecodeOidSetRequest(in);
    driver::DecodeEtherTypes(in);
    driver::DecodeConfigure(in);
    driver::DecodeIssueEvent(in);
    return 0;
}
