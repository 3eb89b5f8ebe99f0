/*
 * Plays the enrollee's half of the M1 to M8 exchange, with deviations chosen by the script.
 * Respond is called by the base class for each parsed frame and picks a handler, which checks the
 * message against the key states own_ and peer_ and sends the next request. A failed check is
 * answered with a WSC_NACK. The counters tell a first message from its repetition, so that a
 * resent request leads to a second answer without the exchange being checked twice. Results are
 * gathered in members that the authenticator's thread writes, which is why they are read after
 * Detach.
 */
#include "scripted_access_point.h"

#include "sc_constants.h"
#include "sc_keys.h"
#include "tlv_reader.h"

#include <cstring>

namespace wsctest {
namespace {

// A four-byte type and length header followed by the eight-byte value.
constexpr size_t kAuthenticatorTlv = 12;

ByteSpan Text(const char* text) {
    return ByteSpan(reinterpret_cast<const BYTE*>(text), std::strlen(text));
}

// The last attribute of `bytes` is an Authenticator-sized value equal to `expected`.
bool EndsWith(ByteSpan bytes, const BYTE (&expected)[SC_AUTHENTICATOR_LEN]) {
    // The size is tested first, so the pointer arithmetic cannot reach before the start of the
    // buffer.
    return bytes.size() >= kAuthenticatorTlv &&
           std::memcmp(bytes.data() + bytes.size() - SC_AUTHENTICATOR_LEN, expected,
                       SC_AUTHENTICATOR_LEN) == 0;
}

}  // namespace

ScriptedAccessPoint::ScriptedAccessPoint(ApScript script, const std::string& apPin, bool configured,
                                         RunRecorder& recorder)
    : ScriptedAuthenticator(recorder), script_(script), configured_(configured) {
    device_.Uuid[0] = 0xA9;
    device_.DeviceName = "ScriptedAp";
    device_.DevicePassword.assign(apPin.begin(), apPin.end());
    device_.AuthenticationTypeFlags = 0x0022;  // WPA-PSK, WPA2-PSK
    device_.EncryptionTypeFlags = 0x000C;      // TKIP, AES
    // Only the address in the device data changes; the frames still carry kApMac as their source,
    // so the two disagree.
    if (script == ApScript::M1NamesOtherMac)
        std::memcpy(device_.MacAddress, kOtherApMac, SC_MAC_LEN);
    if (configured) {
        std::vector<BYTE> settings = Settings();
        // The settings are stored ahead of the run, in the extension buffer for M7.
        device_.ExtensionBuffer(ScMsg_M7, true)->assign(settings.begin(), settings.end());
    }
}

std::vector<BYTE> ScriptedAccessPoint::Settings() {
    std::vector<BYTE> settings;
    // Attribute numbers are stored high byte first, so these are 0x0020 and 0x0008.
    const BYTE wpa2Psk[2] = {0x00, 0x20};
    const BYTE aes[2] = {0x00, 0x08};
    PutTlv(settings, 0x1045, Text("ScriptApNet"));
    PutTlv(settings, 0x1003, wpa2Psk);
    PutTlv(settings, 0x100F, aes);
    PutTlv(settings, 0x1027, Text("script-ap-passphrase"));
    PutTlv(settings, KrlAttr_MACAddress, kApMac);
    return settings;
}

void ScriptedAccessPoint::Respond(CScMessage& message) {
    switch (message.Type()) {
    case ScMsg_EapolStart:
        return SendIdentityRequest();
    case ScMsg_EapResponseId:
        return OnIdentity(message);
    case ScMsg_M2:
        return OnM2(message);
    case ScMsg_M4:
        return OnM4(message);
    case ScMsg_M6:
        return OnM6(message);
    case ScMsg_M8:
        return OnM8(message);
    case ScMsg_WscAck:
        return OnAck();
    case ScMsg_WscNack:
        return OnNack(message);
    default:
        return;  // the registrar's EAP failure after a WSC_NACK of this side
    }
}

bool ScriptedAccessPoint::RepeatFirst(ApScript repeating, int count) {
    if (count != 1 || script_ != repeating)
        return false;
    // Goes through Deliver and not SendRequest, so the repetition is byte for byte the same, EAP
    // identifier included.
    Deliver(last_request_);
    return true;
}

void ScriptedAccessPoint::OnIdentity(CScMessage& message) {
    ByteSpan identity = message.Body();
    identity_.assign(identity.begin(), identity.end());
    // Without keys there is no M1 to send, and the registrar gets no answer.
    if (!StartKeyExchange(own_, peer_))
        return;
    own_.SimpleConfigState = configured_ ? 2 : SC_SIMPLE_CONFIG_NOT_CONFIGURED;
    CScMessagePtr m1;
    protocol_.CreateMessageM1(device_, own_, peer_, m1);
    SendMessage(m1);
}

// Works on key states of its own, so own_ and peer_ still belong to the real conversation
// afterwards. The result is null when the key exchange could not start, and SendMessage skips a
// null message.
CScMessagePtr ScriptedAccessPoint::OtherM1() {
    ScKeyState own;
    ScKeyState peer;
    CScMessagePtr m1;
    if (StartKeyExchange(own, peer))
        protocol_.CreateMessageM1(device_, own, peer, m1);
    return m1;
}

void ScriptedAccessPoint::OnM2(CScMessage& message) {
    // A repeated M2 is a duplicate of the one taken.
    if (++m2s_ == 1 && protocol_.ValidateMessageM2(device_, own_, peer_, message) != S_OK) {
        return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    }
    if (script_ == ApScript::NackInsteadOfM3)
        return SendNack(kConfigErrorSetupLocked);
    if (RepeatFirst(ApScript::RepeatedRequests, m2s_))
        return;
    // Sent before M3, so last_request_ ends up holding M3 and not the stale M1.
    if (script_ == ApScript::StaleM1AfterM2)
        SendMessage(OtherM1());
    CScMessagePtr m3;
    protocol_.CreateMessageM3(device_, own_, peer_, m3);
    SendMessage(m3);
}

void ScriptedAccessPoint::OnM4(CScMessage& message) {
    HRESULT result = protocol_.ValidateMessageM4(device_, own_, peer_, message);
    // Only the wrong-PIN result is passed over, and only by this script; every other failure still
    // ends in a WSC_NACK.
    if (result == SC_E_DEVICE_PASSWORD && script_ == ApScript::IgnoresPinProof) {
        *own_.ChainSlot(ScMsg_M4) = CScMessagePtr(&message);  // M5's Authenticator covers it
    } else if (result != S_OK) {
        return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    }
    CScMessagePtr m5;
    protocol_.CreateMessageM5(device_, own_, peer_, m5);
    SendMessage(m5);
}

void ScriptedAccessPoint::OnM6(CScMessage& message) {
    // M4 and M6 need no counters, since RepeatedRequests resends neither M3 nor M5.
    if (protocol_.ValidateMessageM6(device_, own_, peer_, message) != S_OK) {
        return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    }
    CScMessagePtr m7;
    protocol_.CreateMessageM7(device_, own_, peer_, m7);
    SendMessage(m7);
}

void ScriptedAccessPoint::OnM8(CScMessage& message) {
    // The first M8 has its settings taken; with RepeatedRequests it is then answered by M7 again,
    // and the second M8 gets WSC_DONE.
    if (++m8s_ == 1 && !TakeSettings(message))
        return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    if (RepeatFirst(ApScript::RepeatedRequests, m8s_))
        return;
    CScMessagePtr done;
    protocol_.CreateMessageDone(true, own_, peer_, done);
    SendMessage(done);
}

// M8 to an access point carries settings, not the Credential attributes that the enrollee's M8
// validator looks for last; the access point runs the validator for its decryption and checks the
// two authenticators itself: over M7 and this body, and over the plaintext.
bool ScriptedAccessPoint::TakeSettings(CScMessage& m8) {
    // Called for the plaintext it leaves in m8, which is why its result is not looked at.
    protocol_.ValidateMessageM8(device_, own_, peer_, m8);
    ByteSpan body = m8.Body();
    const ScBytes& plain = m8.PlainSettings();
    const CScMessagePtr* m7 = own_.ChainSlot(ScMsg_M7);
    BYTE authenticator[SC_AUTHENTICATOR_LEN];
    BYTE keyWrap[SC_AUTHENTICATOR_LEN];
    // The size tests must stay in front, as the subtractions after them would wrap on shorter
    // input. With a body of 200 bytes the authenticator is computed over M7 and the first 188,
    // then compared with the end of the body.
    if (body.size() < kAuthenticatorTlv || plain.size() < kAuthenticatorTlv ||
        !ComputeAuthenticator(own_, (*m7)->Body(), body.first(body.size() - kAuthenticatorTlv),
                              authenticator) ||
        !ComputeKeyWrapAuthenticator(own_, ByteSpan(plain).first(plain.size() - kAuthenticatorTlv),
                                     keyWrap) ||
        !EndsWith(body, authenticator) || !EndsWith(plain, keyWrap)) {
        return false;
    }
    received_settings_.assign(plain.begin(), plain.end() - kAuthenticatorTlv);
    return true;
}

void ScriptedAccessPoint::OnAck() {
    // The first acknowledgement can bring WSC_DONE again; the next one ends the conversation.
    if (RepeatFirst(ApScript::RepeatedRequests, ++acks_))
        return;
    SendEapFailure();
}

void ScriptedAccessPoint::OnNack(CScMessage& message) {
    BYTE error[2] = {};
    ReadFixed(message.Body(), KrlAttr_ConfigurationError, error);
    // Recorded before the repetition is decided, so with IgnoresPinProof a second WSC_NACK adds a
    // second entry.
    nack_errors_.push_back(LoadU16(error));
    if (RepeatFirst(ApScript::IgnoresPinProof, ++nacks_))
        return;
    SendEapFailure();
}

void ScriptedAccessPoint::SendNack(WORD configurationError) {
    CScMessagePtr nack;
    protocol_.CreateMessageNack(configurationError, true, own_, peer_, nack);
    SendMessage(nack);
}

}  // namespace wsctest
