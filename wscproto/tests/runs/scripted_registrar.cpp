#include "scripted_registrar.h"

#include "sc_constants.h"
#include "tlv_reader.h"

#include <algorithm>
#include <cstring>

namespace wsctest {
namespace {

ByteSpan Text(const char* text) { return ByteSpan(reinterpret_cast<const BYTE*>(text), std::strlen(text)); }

void PutWord(std::vector<BYTE>& out, WORD value) {
    out.push_back(static_cast<BYTE>(value >> 8));
    out.push_back(static_cast<BYTE>(value));
}

// The message with its Public Key value replaced by 1, the smallest value outside [2, p-2].
CScMessagePtr WithPublicValueOne(const CScMessage& message) {
    ScBytes body(message.Body().begin(), message.Body().end());
    size_t position = 0;
    TlvView key;
    if (FindTlv(body, KrlAttr_PublicKey, position, key)) {
        BYTE* value = body.data() + key.offset + 4;
        std::fill(value, value + key.value.size(), BYTE{0});
        value[key.value.size() - 1] = 1;
    }
    return CScMessage::Create(message.Type(), body);
}

}  // namespace

ScriptedRegistrar::ScriptedRegistrar(Script script, const std::string& registrarPin, RunRecorder& recorder)
    : ScriptedAuthenticator(recorder), m_script(script) {
    m_device.Uuid[0] = 0x5C;
    m_device.DeviceName = "ScriptedAp";
    m_device.DevicePassword.assign(registrarPin.begin(), registrarPin.end());
    std::vector<BYTE> credential = Credential();
    m_device.Credentials.assign(credential.begin(), credential.end());
}

std::vector<BYTE> ScriptedRegistrar::Credential() {
    std::vector<BYTE> inner;
    const BYTE networkIndex = 1;
    PutTlv(inner, 0x1026, ByteSpan(&networkIndex, 1));
    PutTlv(inner, 0x1045, Text("ScriptNet"));
    std::vector<BYTE> word;
    PutWord(word, 0x0020);  // WPA2-PSK
    PutTlv(inner, 0x1003, word);
    word.clear();
    PutWord(word, 0x0008);  // AES
    PutTlv(inner, 0x100F, word);
    PutTlv(inner, 0x1027, Text("script-network-key"));  // Network Key
    PutTlv(inner, KrlAttr_MACAddress, ByteSpan(kStationMac, 6));
    std::vector<BYTE> credential;
    PutTlv(credential, KrlAttr_Credential, inner);
    return credential;
}

void ScriptedRegistrar::Respond(CScMessage& message) {
    CScMessagePtr answer;
    switch (message.Type()) {
    case ScMsg_EapolStart:
        if (m_script == Script::Silent) return;
        if (m_script == Script::LinkDownBeforeIdentity && ++m_eapolStarts == 1) {
            m_supplicant->LinkEvent(SuppLink_Down, nullptr, 0);
            m_supplicant->LinkEvent(SuppLink_Up, nullptr, 0);
            return;
        }
        return SendIdentityRequest();
    case ScMsg_EapResponseId:
        return SendRequest(WSC_OP_START, {});
    case ScMsg_M1:
        if (m_script == Script::LinkDownAfterIdentity) {
            m_supplicant->LinkEvent(SuppLink_Down, nullptr, 0);
            return;
        }
        if (!StartKeyExchange(m_own, m_peer) ||
            m_protocol.ValidateMessageM1(m_device, m_own, m_peer, message) != S_OK) {
            return;
        }
        if (m_script == Script::NoPin) {
            m_protocol.CreateMessageM2D(m_device, m_own, m_peer, answer);
        } else {
            m_protocol.CreateMessageM2(m_device, m_own, m_peer, answer);
        }
        if (m_script == Script::PublicKeyOutOfGroup) answer = WithPublicValueOne(*answer);
        return SendMessage(answer);
    case ScMsg_M3:
        // A registrar takes the first M3 and treats a repeat as a duplicate.
        if (++m_m3s == 1 && m_protocol.ValidateMessageM3(m_device, m_own, m_peer, message) != S_OK) return;
        if (m_script == Script::RepeatedM2 && m_m3s == 1) return Deliver(m_lastRequest);
        if (m_script == Script::NackInsteadOfM4) {
            m_protocol.CreateMessageNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH, false, m_own, m_peer, answer);
        } else {
            m_protocol.CreateMessageM4(m_device, m_own, m_peer, answer);
        }
        return SendMessage(answer);
    case ScMsg_M5:
        if (m_protocol.ValidateMessageM5(m_device, m_own, m_peer, message) != S_OK) return SendEapFailure();
        m_protocol.CreateMessageM6(m_device, m_own, m_peer, answer);
        return SendMessage(answer);
    case ScMsg_M7:
        if (m_protocol.ValidateMessageM7(m_device, m_own, m_peer, message) != S_OK) return SendEapFailure();
        m_protocol.CreateMessageM8(m_device, m_own, m_peer, answer);
        return SendMessage(answer);
    case ScMsg_WscDone:
    case ScMsg_WscNack:
    case ScMsg_WscAck:
        return SendEapFailure();
    default:
        return;
    }
}

}  // namespace wsctest
