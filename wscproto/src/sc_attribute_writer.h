// Writes attributes into a message body in the order called. The first failure (a value too long
// for a TLV) stops every later write; Ok() reports it.
#pragma once

#include "sc_device_info.h"
#include "sc_message.h"

#include <string>

class CScAttributeWriter {
public:
    explicit CScAttributeWriter(CScMessage& message) : message_(message) {}

    CScAttributeWriter& Bytes(WORD type, ByteSpan value);
    CScAttributeWriter& U8(WORD type, DWORD value);                // low 8 bits
    CScAttributeWriter& U16(WORD type, DWORD value);               // low 16 bits, big-endian
    CScAttributeWriter& U32(WORD type, DWORD value);               // big-endian
    CScAttributeWriter& Text(WORD type, const std::string& text);  // cut to 32 bytes
    CScAttributeWriter& Raw(ByteSpan bytes);                       // appended unchanged
    // Version 1.0 and the message's own type.
    CScAttributeWriter& Header();
    // Category, the OUI and type 00 50 F2 04, sub-category.
    CScAttributeWriter& PrimaryDeviceType(const ScDeviceInfo& device);

    bool Ok() const { return ok_; }

private:
    CScMessage& message_;
    bool ok_ = true;
};
