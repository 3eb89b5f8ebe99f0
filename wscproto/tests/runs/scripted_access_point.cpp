#include "scripted_access_point.h"

#include "sc_constants.h"
#include "sc_keys.h"
#include "tlv_reader.h"

#include <cstring>

namespace wsctest {
namespace {

constexpr size_t kAuthenticatorTlv = 12;

ByteSpan Text(const char* text) { return ByteSpan(reinterpret_cast<const BYTE*>(text), std::strlen(text)); }

// The last attribute of `bytes` is an Authenticator-sized value equal to `expected`.
bool EndsWith(ByteSpan bytes, const BYTE (&expected)[SC_AUTHENTICATOR_LEN]) {
    return bytes.size() >= kAuthenticatorTlv &&
           std::memcmp(bytes.data() + bytes.size() - SC_AUTHENTICATOR_LEN, expected, SC_AUTHENTICATOR_LEN) == 0;
}

}  // namespace

ScriptedAccessPoint::ScriptedAccessPoint(ApScript script, const std::string& apPin, bool configured,
                                         RunRecorder& recorder)
    : ScriptedAuthenticator(recorder), m_script(script), m_configured(configured) {
    m_device.Uuid[0] = 0xA9;
    m_device.DeviceName = "ScriptedAp";
    m_device.DevicePassword.assign(apPin.begin(), apPin.end());
    m_device.AuthenticationTypeFlags = 0x0022;  // WPA-PSK, WPA2-PSK
    m_device.EncryptionTypeFlags = 0x000C;      // TKIP, AES
    if (configured) {
        std::vector<BYTE> settings = Settings();
        m_device.ExtensionBuffer(ScMsg_M7, true)->assign(settings.begin(), settings.end());
    }
}

std::vector<BYTE> ScriptedAccessPoint::Settings() {
    std::vector<BYTE> settings;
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
    if (count != 1 || m_script != repeating) return false;
    Deliver(m_lastRequest);
    return true;
}

void ScriptedAccessPoint::OnIdentity(CScMessage& message) {
    ByteSpan identity = message.Body();
    m_identity.assign(identity.begin(), identity.end());
    if (!StartKeyExchange(m_own, m_peer)) return;
    m_own.SimpleConfigState = m_configured ? 2 : SC_SIMPLE_CONFIG_NOT_CONFIGURED;
    if (m_script == ApScript::ForeignM1First) SendMessage(OtherM1(kForeignMac));
    CScMessagePtr m1;
    m_protocol.CreateMessageM1(m_device, m_own, m_peer, m1);
    SendMessage(m1);
}

CScMessagePtr ScriptedAccessPoint::OtherM1(const BYTE* mac) {
    ScDeviceInfo device = m_device;
    std::memcpy(device.MacAddress, mac, SC_MAC_LEN);
    ScKeyState own;
    ScKeyState peer;
    CScMessagePtr m1;
    if (StartKeyExchange(own, peer)) m_protocol.CreateMessageM1(device, own, peer, m1);
    return m1;
}

void ScriptedAccessPoint::OnM2(CScMessage& message) {
    // A repeated M2 is a duplicate of the one taken.
    if (++m_m2s == 1 && m_protocol.ValidateMessageM2(m_device, m_own, m_peer, message) != S_OK) {
        return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    }
    if (m_script == ApScript::NackInsteadOfM3) return SendNack(kConfigErrorSetupLocked);
    if (RepeatFirst(ApScript::RepeatedRequests, m_m2s)) return;
    if (m_script == ApScript::ForeignM1First) SendMessage(OtherM1(kApMac));
    CScMessagePtr m3;
    m_protocol.CreateMessageM3(m_device, m_own, m_peer, m3);
    SendMessage(m3);
}

void ScriptedAccessPoint::OnM4(CScMessage& message) {
    HRESULT result = m_protocol.ValidateMessageM4(m_device, m_own, m_peer, message);
    if (result == SC_E_DEVICE_PASSWORD && m_script == ApScript::IgnoresPinProof) {
        *m_own.ChainSlot(ScMsg_M4) = CScMessagePtr(&message);  // M5's Authenticator covers it
    } else if (result != S_OK) {
        return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    }
    CScMessagePtr m5;
    m_protocol.CreateMessageM5(m_device, m_own, m_peer, m5);
    SendMessage(m5);
}

void ScriptedAccessPoint::OnM6(CScMessage& message) {
    if (m_protocol.ValidateMessageM6(m_device, m_own, m_peer, message) != S_OK) {
        return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    }
    CScMessagePtr m7;
    m_protocol.CreateMessageM7(m_device, m_own, m_peer, m7);
    SendMessage(m7);
}

void ScriptedAccessPoint::OnM8(CScMessage& message) {
    if (++m_m8s == 1 && !TakeSettings(message)) return SendNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
    if (RepeatFirst(ApScript::RepeatedRequests, m_m8s)) return;
    CScMessagePtr done;
    m_protocol.CreateMessageDone(true, m_own, m_peer, done);
    SendMessage(done);
}

// M8 to an access point carries settings, not the Credential attributes that the enrollee's M8
// validator looks for last; the access point runs the validator for its decryption and checks the
// two authenticators itself: over M7 and this body, and over the plaintext.
bool ScriptedAccessPoint::TakeSettings(CScMessage& m8) {
    m_protocol.ValidateMessageM8(m_device, m_own, m_peer, m8);
    ByteSpan body = m8.Body();
    const ScBytes& plain = m8.PlainSettings();
    const CScMessagePtr* m7 = m_own.ChainSlot(ScMsg_M7);
    BYTE authenticator[SC_AUTHENTICATOR_LEN];
    BYTE keyWrap[SC_AUTHENTICATOR_LEN];
    if (body.size() < kAuthenticatorTlv || plain.size() < kAuthenticatorTlv ||
        !ComputeAuthenticator(m_own, (*m7)->Body(), body.first(body.size() - kAuthenticatorTlv), authenticator) ||
        !ComputeKeyWrapAuthenticator(m_own, ByteSpan(plain).first(plain.size() - kAuthenticatorTlv), keyWrap) ||
        !EndsWith(body, authenticator) || !EndsWith(plain, keyWrap)) {
        return false;
    }
    m_receivedSettings.assign(plain.begin(), plain.end() - kAuthenticatorTlv);
    return true;
}

void ScriptedAccessPoint::OnAck() {
    if (RepeatFirst(ApScript::RepeatedRequests, ++m_acks)) return;
    SendEapFailure();
}

void ScriptedAccessPoint::OnNack(CScMessage& message) {
    BYTE error[2] = {};
    ReadFixed(message.Body(), KrlAttr_ConfigurationError, error);
    m_nackErrors.push_back(LoadU16(error));
    if (RepeatFirst(ApScript::IgnoresPinProof, ++m_nacks)) return;
    SendEapFailure();
}

void ScriptedAccessPoint::SendNack(WORD configurationError) {
    CScMessagePtr nack;
    m_protocol.CreateMessageNack(configurationError, true, m_own, m_peer, nack);
    SendMessage(nack);
}

}  // namespace wsctest
