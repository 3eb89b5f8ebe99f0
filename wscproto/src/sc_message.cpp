#include "sc_message.h"

#include <algorithm>

namespace {

struct TypeName {
    DWORD type;
    const WCHAR* name;
};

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

void AppendU16(ScBytes& out, size_t value)
{
    out.push_back(static_cast<BYTE>(value >> 8));
    out.push_back(static_cast<BYTE>(value));
}

}  // namespace

const WCHAR* ScMessageTypeName(DWORD type)
{
    for (const TypeName& row : kTypeNames) {
        if (row.type == type) {
            return row.name;
        }
    }
    return u"Unknown";
}

CScMessage::CScMessage(DWORD type, ByteSpan body) : m_type(type), m_body(body.begin(), body.end())
{
    BYTE bodyType = 0;
    if (m_type == ScMsg_Invalid && ReadU8(m_body, KrlAttr_MessageType, bodyType)) {
        m_type = bodyType;
    }
}

CScMessagePtr CScMessage::Create(DWORD type, ByteSpan body)
{
    return CScMessagePtr(new CScMessage(type, body));
}

void CScMessage::SetMacAddress(std::span<const BYTE, SC_MAC_LEN> mac)
{
    std::copy(mac.begin(), mac.end(), m_macAddress);
}

bool CScMessage::FindTlv(WORD type, size_t& position, TlvView& found) const
{
    return ::FindTlv(m_body, type, position, found);
}

bool CScMessage::GetTlvValue(WORD type, ScBytes& value) const
{
    ByteSpan found;
    if (!FindTlvValue(m_body, type, found)) {
        return false;
    }
    value.assign(found.begin(), found.end());
    return true;
}

bool CScMessage::AppendTlv(WORD type, ByteSpan value)
{
    if (value.size() > SC_MAX_TLV_VALUE_LEN) {
        return false;
    }
    AppendU16(m_body, type);
    AppendU16(m_body, value.size());
    AppendBytes(value);
    return true;
}

void CScMessage::AppendBytes(ByteSpan bytes)
{
    m_body.insert(m_body.end(), bytes.begin(), bytes.end());
}

void CScMessage::GetBodyWithPlainSettings(ScBytes& out) const
{
    size_t position = 0;
    TlvView settings;
    if (m_plainSettings.empty() || m_plainSettings.size() > SC_MAX_TLV_VALUE_LEN ||
        !FindTlv(KrlAttr_EncryptedSettings, position, settings)) {
        out.assign(m_body.begin(), m_body.end());
        return;
    }
    const auto front = m_body.begin() + static_cast<std::ptrdiff_t>(settings.offset);
    const auto back = front + static_cast<std::ptrdiff_t>(settings.TotalLength());
    out.assign(m_body.begin(), front);
    AppendU16(out, KrlAttr_EncryptedSettings);
    AppendU16(out, m_plainSettings.size());
    out.insert(out.end(), m_plainSettings.begin(), m_plainSettings.end());
    out.insert(out.end(), back, m_body.end());
}
