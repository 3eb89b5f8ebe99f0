// Reading runs of Simple Configuration TLVs (16-bit type, 16-bit length, value; big-endian).
// One walker stops at the first length that runs past the end; the typed readers take the first
// attribute of a type and accept it only with the exact width of the field it goes to.
#pragma once

#include "sc_bytes.h"

struct TlvView {
    WORD type = 0;
    size_t offset = 0;  // of the 4-byte header
    ByteSpan value;
    size_t TotalLength() const { return 4 + value.size(); }
};

class TlvWalker {
public:
    explicit TlvWalker(ByteSpan bytes, size_t position = 0) : bytes_(bytes), position_(position) {}
    // The next whole TLV; false at the end, at a header cut short, or at a length overrun.
    bool Next(TlvView& tlv);
    size_t Position() const { return position_; }

private:
    ByteSpan bytes_;
    size_t position_;
};

// First TLV of the type at or behind the position; the position moves behind it.
bool FindTlv(ByteSpan bytes, WORD type, size_t& position, TlvView& found);
// Value of the first TLV of the type, whatever its length.
bool FindTlvValue(ByteSpan bytes, WORD type, ByteSpan& value);

// Exact-width readers of the first TLV of a type.
bool ReadFixed(ByteSpan bytes, WORD type, std::span<BYTE> out);
bool ReadU8(ByteSpan bytes, WORD type, BYTE& out);

inline WORD LoadU16(const BYTE* p) {
    return static_cast<WORD>((p[0] << 8) | p[1]);
}
