/*
 * Holds a message as a flat byte run and reads or extends it one TLV at a time. Searches go to the
 * shared TLV reader, while appending writes the header here, high byte first. For reports, the
 * body can be rebuilt with the stored plaintext in place of the ciphertext, without changing the
 * message.
 */
#include "sc_message.h"

#include <algorithm>

namespace {

struct TypeName {
    DWORD type;
    const WCHAR* name;
};

// ScMsg_Scratch has no row, so its name comes out as "Unknown".
constexpr TypeName kTypeNames[] = {
    {ScMsg_Invalid, u"Invalid"},
    {ScMsg_Beacon, u"Beacon"},
    {ScMsg_ProbeRequest, u"ProbeRequest"},
    {ScMsg_ProbeResponse, u"ProbeResponse"},
    {ScMsg_M1, u"M1"},
    {ScMsg_M2, u"M2"},
    {ScMsg_M2D, u"M2D"},
    {ScMsg_M3, u"M3"},
    {ScMsg_M4, u"M4"},
    {ScMsg_M5, u"M5"},
    {ScMsg_M6, u"M6"},
    {ScMsg_M7, u"M7"},
    {ScMsg_M8, u"M8"},
    {ScMsg_WscAck, u"WSC_ACK"},
    {ScMsg_WscNack, u"WSC_NACK"},
    {ScMsg_WscDone, u"WSC_DONE"},
    {ScMsg_EapFailure, u"EAP_FAILURE"},
    {ScMsg_EapSuccess, u"EAP_SUCCESS"},
    {ScMsg_EapolStart, u"EAPOL_START"},
    {ScMsg_EapRequestId, u"EAP_RequestID"},
    {ScMsg_EapResponseId, u"EAP_ResponseID"},
    {ScMsg_WscStart, u"WSC_START"},
};

// Writes 0x104A as 10 4A. Bits above the low 16 are lost, so callers check lengths beforehand.
void AppendU16(ScBytes& out, size_t value) {
    out.push_back(static_cast<BYTE>(value >> 8));
    out.push_back(static_cast<BYTE>(value));
}

}  // namespace

const WCHAR* ScMessageTypeName(DWORD type) {
    for (const TypeName& row : kTypeNames) {
        if (row.type == type) {
            return row.name;
        }
    }
    return u"Unknown";
}

// A nonzero type is kept even if the body's Message Type attribute differs.
CScMessage::CScMessage(DWORD type, ByteSpan body) : type_(type), body_(body.begin(), body.end()) {
    BYTE bodyType = 0;
    if (type_ == ScMsg_Invalid && ReadU8(body_, KrlAttr_MessageType, bodyType)) {
        type_ = bodyType;
    }
}

CScMessagePtr CScMessage::Create(DWORD type, ByteSpan body) {
    return CScMessagePtr(new CScMessage(type, body));
}

void CScMessage::SetMacAddress(std::span<const BYTE, SC_MAC_LEN> mac) {
    std::copy(mac.begin(), mac.end(), mac_address_);
}

bool CScMessage::FindTlv(WORD type, size_t& position, TlvView& found) const {
    // The leading :: is needed, since the member of the same name hides the free function.
    return ::FindTlv(body_, type, position, found);
}

// The value is left as it was when the attribute is absent.
bool CScMessage::GetTlvValue(WORD type, ScBytes& value) const {
    ByteSpan found;
    if (!FindTlvValue(body_, type, found)) {
        return false;
    }
    value.assign(found.begin(), found.end());
    return true;
}

bool CScMessage::AppendTlv(WORD type, ByteSpan value) {
    // 0xFFFF still fits the two-byte length field; 0x10000 would be written as length 0.
    if (value.size() > SC_MAX_TLV_VALUE_LEN) {
        return false;
    }
    AppendU16(body_, type);
    AppendU16(body_, value.size());
    AppendBytes(value);
    return true;
}

void CScMessage::AppendBytes(ByteSpan bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
}

void CScMessage::GetBodyWithPlainSettings(ScBytes& out) const {
    size_t position = 0;
    TlvView settings;
    // The body is copied as it stands when there is no plaintext, when it is too long for one TLV,
    // or when no Encrypted Settings attribute is found.
    if (plain_settings_.empty() || plain_settings_.size() > SC_MAX_TLV_VALUE_LEN ||
        !FindTlv(KrlAttr_EncryptedSettings, position, settings)) {
        out.assign(body_.begin(), body_.end());
        return;
    }
    // With the attribute at offset 40, 68 bytes long in total, and 30 bytes of plaintext, the
    // output is bytes 0 to 39, a new 4-byte header, the 30 bytes, then the body from offset 108.
    const auto front = body_.begin() + static_cast<std::ptrdiff_t>(settings.offset);
    const auto back = front + static_cast<std::ptrdiff_t>(settings.TotalLength());
    out.assign(body_.begin(), front);
    AppendU16(out, KrlAttr_EncryptedSettings);
    AppendU16(out, plain_settings_.size());
    out.insert(out.end(), plain_settings_.begin(), plain_settings_.end());
    out.insert(out.end(), back, body_.end());
}
