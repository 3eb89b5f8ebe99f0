/*
 * Steps through type-length-value runs without reading past their end. The search helpers and the
 * exact-width readers all rest on TlvWalker::Next, so its bounds checks cover them too.
 */
#include "tlv_reader.h"

#include <algorithm>

bool TlvWalker::Next(TlvView& tlv) {
    // Testing the position first keeps the unsigned subtraction from wrapping when a caller starts
    // beyond the end.
    if (position_ > bytes_.size() || bytes_.size() - position_ < 4) {
        return false;
    }
    const BYTE* header = bytes_.data() + position_;
    const size_t length = LoadU16(header + 2);
    if (bytes_.size() - position_ - 4 < length) {
        // Jumping to the end makes an overrun final, so later calls fail too. With 6 bytes and
        // length 3, 6 - 0 - 4 = 2 is less than 3.
        position_ = bytes_.size();
        return false;
    }
    tlv.type = LoadU16(header);
    tlv.offset = position_;
    tlv.value = bytes_.subspan(position_ + 4, length);
    position_ += 4 + length;
    return true;
}

// Passing the updated position back in finds the next TLV of the type; a miss leaves position and
// found untouched.
bool FindTlv(ByteSpan bytes, WORD type, size_t& position, TlvView& found) {
    TlvWalker walker(bytes, position);
    TlvView tlv;
    while (walker.Next(tlv)) {
        if (tlv.type == type) {
            found = tlv;
            position = walker.Position();
            return true;
        }
    }
    return false;
}

bool FindTlvValue(ByteSpan bytes, WORD type, ByteSpan& value) {
    size_t position = 0;
    TlvView tlv;
    if (!FindTlv(bytes, type, position, tlv)) {
        return false;
    }
    value = tlv.value;
    return true;
}

bool ReadFixed(ByteSpan bytes, WORD type, std::span<BYTE> out) {
    ByteSpan value;
    if (!FindTlvValue(bytes, type, value) || value.size() != out.size()) {
        return false;
    }
    std::copy(value.begin(), value.end(), out.begin());
    return true;
}

bool ReadU8(ByteSpan bytes, WORD type, BYTE& out) {
    return ReadFixed(bytes, type, std::span<BYTE>(&out, 1));
}
