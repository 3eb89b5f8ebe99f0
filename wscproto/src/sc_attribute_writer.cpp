/*
 * Encodes values as big-endian bytes and appends them to the message as attributes. The typed
 * writers go through Bytes, which keeps the success flag, and each returns the writer so that
 * calls can be chained. Callers check Ok() once at the end.
 */
#include "sc_attribute_writer.h"

#include <algorithm>

CScAttributeWriter& CScAttributeWriter::Bytes(WORD type, ByteSpan value) {
    // After a failure the short circuit skips AppendTlv, so a later value that would fit cannot
    // set the flag back to true.
    ok_ = ok_ && message_.AppendTlv(type, value);
    return *this;
}

CScAttributeWriter& CScAttributeWriter::U8(WORD type, DWORD value) {
    const BYTE raw[1] = {static_cast<BYTE>(value)};
    return Bytes(type, raw);
}

CScAttributeWriter& CScAttributeWriter::U16(WORD type, DWORD value) {
    // 0x1234 is written as 12 34.
    const BYTE raw[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    return Bytes(type, raw);
}

CScAttributeWriter& CScAttributeWriter::U32(WORD type, DWORD value) {
    const BYTE raw[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    return Bytes(type, raw);
}

CScAttributeWriter& CScAttributeWriter::Text(WORD type, const std::string& text) {
    // Longer text is cut, not refused: 40 characters are written as the first 32.
    return Bytes(type, AsBytes(text.data(), std::min(text.size(), SC_STRING_MAX_LEN)));
}

CScAttributeWriter& CScAttributeWriter::Raw(ByteSpan bytes) {
    if (ok_) {
        message_.AppendBytes(bytes);
    }
    return *this;
}

CScAttributeWriter& CScAttributeWriter::Header() {
    return U8(KrlAttr_Version, SC_VERSION_1_0).U8(KrlAttr_MessageType, message_.Type());
}

CScAttributeWriter& CScAttributeWriter::PrimaryDeviceType(const ScDeviceInfo& device) {
    // Category 1 with sub-category 4 gives 00 01 00 50 F2 04 00 04.
    const BYTE raw[SC_PRIMARY_DEVICE_TYPE_LEN] = {
        static_cast<BYTE>(device.PrimaryDeviceCategory >> 8),
        static_cast<BYTE>(device.PrimaryDeviceCategory),
        0x00,
        0x50,
        0xF2,
        0x04,
        static_cast<BYTE>(device.PrimaryDeviceSubCategory >> 8),
        static_cast<BYTE>(device.PrimaryDeviceSubCategory),
    };
    return Bytes(KrlAttr_PrimaryDeviceType, raw);
}
