/*
 * Plays the registrar's side of a WSC enrollee run with genuine protocol messages, leaving the
 * normal exchange only at the point its script names. Respond picks a step by the type of the
 * incoming message: the step validates it against device_, own_ and peer_, builds the next message
 * from the same state and sends it. M1, WSC_ACK and WSC_DONE have handlers of their own, because
 * several scripts turn there. Spoiled messages are made from finished ones as copies, so the good
 * message can still follow. The counters and held_m2_ are used on the authenticator's thread alone
 * and need no lock.
 */
#include "scripted_registrar.h"

#include "sc_constants.h"
#include "tlv_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace wsctest {
namespace {

ByteSpan Text(const char* text) {
    return ByteSpan(reinterpret_cast<const BYTE*>(text), std::strlen(text));
}

// High byte first, as WSC attributes are laid out: 0x0020 is appended as 00 20.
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
        // Skips the attribute's header, two bytes of type and two of length, to reach the value.
        BYTE* value = body.data() + key.offset + 4;
        // The length stays as it was and the number is big-endian, so zeros with a final 1 make
        // the value 1. The Authenticator is not computed anew.
        std::fill(value, value + key.value.size(), BYTE{0});
        value[key.value.size() - 1] = 1;
    }
    return CScMessage::Create(message.Type(), body);
}

// The message with the last byte of its body, M2's Authenticator, changed.
CScMessagePtr WithBrokenAuthenticator(const CScMessage& message) {
    ScBytes body(message.Body().begin(), message.Body().end());
    // Flipping every bit gives a different byte whatever the old one was.
    body.back() ^= 0xFF;
    return CScMessage::Create(message.Type(), body);
}

// The message with its Enrollee Nonce changed: one of another conversation.
CScMessagePtr WithOtherEnrolleeNonce(const CScMessage& message) {
    ScBytes body(message.Body().begin(), message.Body().end());
    size_t position = 0;
    TlvView nonce;
    if (FindTlv(body, KrlAttr_EnrolleeNonce, position, nonce))
        body[nonce.offset + 4] ^= 0xFF;
    return CScMessage::Create(message.Type(), body);
}

}  // namespace

// The credential goes into device_ here, before the thread starts, as the builders take their
// content from device_.
ScriptedRegistrar::ScriptedRegistrar(Script script, const std::string& registrarPin,
                                     RunRecorder& recorder)
    : ScriptedAuthenticator(recorder), script_(script) {
    device_.Uuid[0] = 0x5C;
    device_.DeviceName = "ScriptedAp";
    device_.DevicePassword.assign(registrarPin.begin(), registrarPin.end());
    std::vector<BYTE> credential = Credential();
    device_.Credentials.assign(credential.begin(), credential.end());
}

std::vector<BYTE> ScriptedRegistrar::Credential() {
    std::vector<BYTE> inner;
    const BYTE networkIndex = 1;
    PutTlv(inner, 0x1026, ByteSpan(&networkIndex, 1));
    PutTlv(inner, 0x1045, Text("ScriptNet"));
    std::vector<BYTE> word;
    PutWord(word, 0x0020);  // WPA2-PSK
    PutTlv(inner, 0x1003, word);
    // PutWord appends, so without this the next attribute would carry four bytes, 00 20 00 08.
    word.clear();
    PutWord(word, 0x0008);  // AES
    PutTlv(inner, 0x100F, word);
    PutTlv(inner, 0x1027, Text("script-network-key"));  // Network Key
    PutTlv(inner, KrlAttr_MACAddress, ByteSpan(kStationMac, 6));
    std::vector<BYTE> credential;
    // The inner attributes are complete before they are wrapped, since the outer header needs
    // their length: 5 + 13 + 6 + 6 + 22 + 10 = 62 bytes, 66 with the header.
    PutTlv(credential, KrlAttr_Credential, inner);
    return credential;
}

void ScriptedRegistrar::Respond(CScMessage& message) {
    CScMessagePtr answer;
    switch (message.Type()) {
    case ScMsg_EapolStart:
        if (script_ == Script::Silent)
            return;
        // The counter moves under this script only. The first EAPOL-Start gets the link change,
        // the second falls through to the identity request.
        if (script_ == Script::LinkDownBeforeIdentity && ++eapol_starts_ == 1) {
            supplicant_->LinkEvent(SuppLink_Down, nullptr, 0);
            supplicant_->LinkEvent(SuppLink_Up, nullptr, 0);
            return;
        }
        return SendIdentityRequest();
    case ScMsg_EapResponseId:
        return SendRequest(WSC_OP_START, {});
    case ScMsg_M1:
        return OnM1(message);
    case ScMsg_M3:
        // A registrar takes the first M3 and treats a repeat as a duplicate.
        if (++m3s_ == 1 && protocol_.ValidateMessageM3(device_, own_, peer_, message) != S_OK)
            return;
        // Returns before an M4 is built: the first M3 gets the M2 frame again, and the enrollee's
        // repeated M3, which skips validation, gets the M4.
        if (script_ == Script::RepeatedM2 && m3s_ == 1)
            return Deliver(last_request_);
        if (script_ == Script::NackInsteadOfM4) {
            protocol_.CreateMessageNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH, false, own_, peer_,
                                        answer);
        } else {
            protocol_.CreateMessageM4(device_, own_, peer_, answer);
        }
        // The foreign message is a changed copy, so the M4 sent right after it still has the right
        // nonce.
        if (script_ == Script::ForeignNonceM4First)
            SendMessage(WithOtherEnrolleeNonce(*answer));
        return SendMessage(answer);
    case ScMsg_M5:
        // A rejected M5 or M7 ends the run with an EAP failure, whereas a rejected M1 or first M3
        // is left unanswered.
        if (protocol_.ValidateMessageM5(device_, own_, peer_, message) != S_OK)
            return SendEapFailure();
        protocol_.CreateMessageM6(device_, own_, peer_, answer);
        return SendMessage(answer);
    case ScMsg_M7:
        if (protocol_.ValidateMessageM7(device_, own_, peer_, message) != S_OK)
            return SendEapFailure();
        protocol_.CreateMessageM8(device_, own_, peer_, answer);
        return SendMessage(answer);
    case ScMsg_WscAck:
        return OnAck();
    case ScMsg_WscDone:
        return OnDone();
    case ScMsg_WscNack:
        return SendEapFailure();
    default:
        return;
    }
}

void ScriptedRegistrar::OnM1(CScMessage& message) {
    if (script_ == Script::LinkDownAfterIdentity) {
        supplicant_->LinkEvent(SuppLink_Down, nullptr, 0);
        return;
    }
    // The key exchange has to be set up before M1 is validated into the same states.
    if (!StartKeyExchange(own_, peer_) ||
        protocol_.ValidateMessageM1(device_, own_, peer_, message) != S_OK) {
        return;
    }
    CScMessagePtr answer;
    if (script_ == Script::NoPin || script_ == Script::M2DThenM2) {
        protocol_.CreateMessageM2D(device_, own_, peer_, answer);
    } else {
        protocol_.CreateMessageM2(device_, own_, peer_, answer);
    }
    // Built now, from the state M1 left, but kept back until the enrollee acknowledges the M2D.
    if (script_ == Script::M2DThenM2)
        protocol_.CreateMessageM2(device_, own_, peer_, held_m2_);
    if (script_ == Script::BadM2ThenGood) {
        // Keeps the good M2 before answer is replaced by the broken copy; OnAck sends it.
        held_m2_ = answer;
        answer = WithBrokenAuthenticator(*answer);
    }
    if (script_ == Script::PublicKeyOutOfGroup)
        answer = WithPublicValueOne(*answer);
    SendMessage(answer);
}

void ScriptedRegistrar::OnAck() {
    // The exchange empties held_m2_, so the M2 goes out once: the first ACK gets it, a second one
    // gets the EAP failure. Scripts that hold nothing fail at the first ACK.
    if (held_m2_)
        return SendMessage(std::exchange(held_m2_, CScMessagePtr()));
    SendEapFailure();
}

void ScriptedRegistrar::OnDone() {
    // The first WSC_DONE gets the M8 frame again and the second the EAP failure, which is also the
    // normal close of a successful WSC exchange.
    if (script_ == Script::RepeatedM8AfterDone && ++dones_ == 1)
        return Deliver(last_request_);
    SendEapFailure();
}

}  // namespace wsctest
