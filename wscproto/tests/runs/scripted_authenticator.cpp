#include "scripted_authenticator.h"

#include "sc_constants.h"

#include <cstring>

namespace wsctest {
namespace {

constexpr BYTE kPaeGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
constexpr size_t kEthernetHeader = 14;

void PutTlv(std::vector<BYTE>& out, WORD type, ByteSpan value) {
    out.push_back(static_cast<BYTE>(type >> 8));
    out.push_back(static_cast<BYTE>(type));
    out.push_back(static_cast<BYTE>(value.size() >> 8));
    out.push_back(static_cast<BYTE>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

ByteSpan Text(const char* text) { return ByteSpan(reinterpret_cast<const BYTE*>(text), std::strlen(text)); }

void PutWord(std::vector<BYTE>& out, WORD value) {
    out.push_back(static_cast<BYTE>(value >> 8));
    out.push_back(static_cast<BYTE>(value));
}

BYTE OpCodeOf(DWORD type) {
    switch (type) {
    case ScMsg_WscAck:
        return WSC_OP_ACK;
    case ScMsg_WscNack:
        return WSC_OP_NACK;
    case ScMsg_WscDone:
        return WSC_OP_DONE;
    default:
        return WSC_OP_MSG;
    }
}

// The enrollee's frames are EAPOL-Start and EAP Responses, which the library's own parser (made
// for the enrollee's side) does not take; they are read here by hand.
CScMessagePtr ParseResponse(ByteSpan eapol) {
    if (eapol.size() >= 4 && eapol[1] == EAPOL_TYPE_START) return CScMessage::Create(ScMsg_EapolStart);
    if (eapol.size() >= 8 && eapol[4] == EAP_CODE_FAILURE) return CScMessage::Create(ScMsg_EapFailure);
    if (eapol.size() < 9 || eapol[4] != EAP_CODE_RESPONSE) return CScMessage::Create(ScMsg_Invalid);
    if (eapol[8] == EAP_TYPE_IDENTITY) return CScMessage::Create(ScMsg_EapResponseId, eapol.subspan(9));
    if (eapol.size() < WSC_BODY_OFFSET) return CScMessage::Create(ScMsg_Invalid);
    ByteSpan body = eapol.subspan(WSC_BODY_OFFSET);
    switch (eapol[WSC_OFFSET_OP_CODE]) {
    case WSC_OP_MSG:
        return CScMessage::Create(ScMsg_Invalid, body);  // typed by its Message Type attribute
    case WSC_OP_ACK:
        return CScMessage::Create(ScMsg_WscAck, body);
    case WSC_OP_NACK:
        return CScMessage::Create(ScMsg_WscNack, body);
    case WSC_OP_DONE:
        return CScMessage::Create(ScMsg_WscDone, body);
    default:
        return CScMessage::Create(ScMsg_Invalid);
    }
}

}  // namespace

ScriptedAuthenticator::ScriptedAuthenticator(Script script, const std::string& registrarPin, RunRecorder& recorder)
    : m_script(script), m_recorder(recorder) {
    std::memcpy(m_device.MacAddress, kApMac, sizeof(kApMac));
    m_device.Uuid[0] = 0x5C;
    m_device.DeviceName = "ScriptedAp";
    m_device.DevicePassword.assign(registrarPin.begin(), registrarPin.end());
    std::vector<BYTE> credential = Credential();
    m_device.Credentials.assign(credential.begin(), credential.end());
}

ScriptedAuthenticator::~ScriptedAuthenticator() { Detach(); }

std::vector<BYTE> ScriptedAuthenticator::Credential() {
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

void ScriptedAuthenticator::Attach(ISupplicant* supplicant) {
    m_supplicant = supplicant;
    m_thread = std::thread([this] { Loop(); });
}

void ScriptedAuthenticator::Detach() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_arrived.notify_all();
    }
    m_thread.join();
}

std::vector<Frame> ScriptedAuthenticator::Frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

INT ScriptedAuthenticator::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    return m_recorder.OnEvent(kind, code, data, length);
}

bool ScriptedAuthenticator::SendPacket(const BYTE* frame, UINT length, UINT) {
    std::lock_guard lock(m_mutex);
    m_frames.emplace_back(frame, frame + length);
    m_inbox.emplace_back(frame, frame + length);
    m_arrived.notify_all();
    return true;
}

void ScriptedAuthenticator::Loop() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock lock(m_mutex);
            m_arrived.wait(lock, [&] { return m_stop || !m_inbox.empty(); });
            if (m_stop) return;
            frame = std::move(m_inbox.front());
            m_inbox.pop_front();
        }
        Answer(frame);
    }
}

void ScriptedAuthenticator::Answer(const Frame& frame) {
    if (frame.size() < kEthernetHeader) return;
    OnMessage(*ParseResponse(ByteSpan(frame).subspan(kEthernetHeader)));
}

void ScriptedAuthenticator::OnMessage(CScMessage& message) {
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

void ScriptedAuthenticator::Deliver(const Frame& eapol) {
    Frame frame(kPaeGroup, kPaeGroup + 6);
    frame.insert(frame.end(), kApMac, kApMac + 6);
    frame.push_back(0x88);
    frame.push_back(0x8E);
    frame.insert(frame.end(), eapol.begin(), eapol.end());
    m_lastRequest = eapol;
    m_supplicant->PacketReceived(frame.data(), static_cast<UINT>(frame.size()));
}

void ScriptedAuthenticator::SendRequest(BYTE opCode, ByteSpan body) {
    WORD length = static_cast<WORD>(EAP_HEADER_LEN + 1 + WSC_HEADER_LEN + body.size());
    Frame eapol = {EAPOL_VERSION_SENT, EAPOL_TYPE_EAP_PACKET, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length),
                   EAP_CODE_REQUEST, ++m_identifier, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length),
                   EAP_TYPE_EXPANDED};
    eapol.insert(eapol.end(), WSC_VENDOR_ID, WSC_VENDOR_ID + 3);
    eapol.insert(eapol.end(), WSC_VENDOR_TYPE, WSC_VENDOR_TYPE + 4);
    eapol.push_back(opCode);
    eapol.push_back(0);
    eapol.insert(eapol.end(), body.begin(), body.end());
    Deliver(eapol);
}

void ScriptedAuthenticator::SendMessage(const CScMessagePtr& message) {
    if (message) SendRequest(OpCodeOf(message->Type()), message->Body());
}

void ScriptedAuthenticator::SendIdentityRequest() {
    Deliver({EAPOL_VERSION_SENT, EAPOL_TYPE_EAP_PACKET, 0, 5, EAP_CODE_REQUEST, ++m_identifier, 0, 5, EAP_TYPE_IDENTITY});
}

void ScriptedAuthenticator::SendEapFailure() {
    Deliver({EAPOL_VERSION_SENT, EAPOL_TYPE_EAP_PACKET, 0, 4, EAP_CODE_FAILURE, m_identifier, 0, 4});
}

}  // namespace wsctest
