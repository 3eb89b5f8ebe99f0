// Any bytes as a JPEG picture: decoded or refused with EJPEGError, never more.
#include <cstddef>
#include <cstdint>

#include "vcl/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vcl::TJPEGImage image;
    try {
        image.LoadFromMemory(data, size);
    } catch (const vcl::EJPEGError&) {
    }
    return 0;
}
