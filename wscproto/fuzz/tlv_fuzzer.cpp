// The TLV walker and the exact-width readers on their own: every attribute they hand out lies
// inside the input, and the walk ends at the input's end or at the first overrun.
#include "tlv_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteSpan bytes(data, size);
    TlvWalker walker(bytes);
    size_t end = 0;
    for (TlvView tlv; walker.Next(tlv);) {
        if (tlv.offset != end || tlv.offset + tlv.TotalLength() > size ||
            tlv.value.data() != data + tlv.offset + 4) {
            std::abort();
        }
        end = tlv.offset + tlv.TotalLength();
        // Each type the walk met is looked up again by every reader.
        ByteSpan value;
        if (!FindTlvValue(bytes, tlv.type, value) || value.data() < data ||
            value.data() + value.size() > data + size) {
            std::abort();
        }
        BYTE fixed[16];
        BYTE one = 0;
        ReadFixed(bytes, tlv.type, fixed);
        ReadU8(bytes, tlv.type, one);
        size_t position = 0;
        TlvView found;
        if (!FindTlv(bytes, tlv.type, position, found) || position > size)
            std::abort();
    }
    return 0;
}
