// The ".prf" reader on any bytes, and on any body in a correct frame (so that the field
// reader is reached past the checksum): a decoded file encodes back to the same bytes.
#include <cstdlib>

#include "profile_codec.h"

namespace {

void Check(const driver::Bytes& bytes) {
    const std::optional<WcProfileData> decoded = clientcore::DecodeProfile(bytes);
    if (decoded && clientcore::EncodeProfile(*decoded) != bytes) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const driver::Bytes bytes(data, data + size);
    Check(bytes);
    Check(clientcore::Frame(clientcore::kProfileMagic, bytes));
    return 0;
}
