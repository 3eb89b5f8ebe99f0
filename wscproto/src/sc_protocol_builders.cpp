// The builders of CScProtocol: each a straight chain of attribute writers in the protocol's order.
#include "dh_key.h"
#include "random_bytes.h"
#include "sc_attribute_writer.h"
#include "sc_keys.h"
#include "sc_protocol.h"
#include "settings_mac.h"

// tracer_ is never null: it starts at silent_ and comes back to it here on null, so the builders
// trace without a check. The pointer is only borrowed, so a tracer passed in must stay alive until
// it is replaced or the run ends.
void CScProtocol::SetTracer(ITracer* tracer) {
    tracer_ = tracer ? tracer : &silent_;
}

// Common exit of the builders. They collect their step results in one flag and let this decide, so
// a half-written message is dropped here and never reaches the caller or the chain.
HRESULT CScProtocol::Finish(const WCHAR* builder, bool built, CScMessagePtr& message,
                            ScKeyState* chainOwner, CScMessagePtr& out) {
    // Cleared before the test, so a failed build cannot leave an earlier message in the caller's
    // pointer.
    out.Reset();
    if (!built) {
        tracer_->Trace(SC_TRACE_ERROR, u"%s() failed", builder);
        return E_FAIL;
    }
    // The chain feeds later authenticators, so only M1 to M7 pass an owner. M2D, M8 and the
    // nonce-only messages pass null. ChainSlot's result is dereferenced unchecked, so an owner may
    // be given only for a type that has a slot. The slot must be filled before the move below
    // empties `message`.
    if (chainOwner != nullptr) {
        *chainOwner->ChainSlot(message->Type()) = message;
    }
    out = std::move(message);
    return S_OK;
}

// A device without a buffer for this pair adds nothing, which is not an error. Callers must append
// before the authenticator is computed; otherwise the extension would lie outside the bytes it
// protects.
void CScProtocol::AppendExtensions(DWORD messageType, bool encrypted, CScMessage& message,
                                   const ScDeviceInfo& device) {
    if (const ScBytes* extension = device.ExtensionBuffer(messageType, encrypted)) {
        message.AppendBytes(*extension);
    }
}

// Shared by M2 and M2D, which only a registrar builds. That is why the peer's nonce goes out as
// the enrollee's, the own nonce as the registrar's, and the device UUID as UUID_R.
void CScProtocol::WriteDeviceDescription(CScAttributeWriter& writer, const ScDeviceInfo& device,
                                         const ScKeyState& own, const ScKeyState& peer,
                                         bool withKeyAndPasswordId) {
    writer.Bytes(KrlAttr_EnrolleeNonce, peer.Nonce)
        .Bytes(KrlAttr_RegistrarNonce, own.Nonce)
        .Bytes(KrlAttr_UUID_R, device.Uuid);
    // M2D passes false here and below: it offers no key exchange, so it carries neither public key
    // nor password ID. The two tests are separate because the attributes sit at different places
    // in the order.
    if (withKeyAndPasswordId) {
        writer.Bytes(KrlAttr_PublicKey, own.PublicKey);
    }
    writer.U16(KrlAttr_AuthenticationTypeFlags, device.AuthenticationTypeFlags)
        .U16(KrlAttr_EncryptionTypeFlags, device.EncryptionTypeFlags)
        .U8(KrlAttr_ConnectionTypeFlags, device.ConnectionTypeFlags)
        .U16(KrlAttr_ConfigMethods, device.ConfigMethods)
        .Text(KrlAttr_Manufacturer, device.Manufacturer)
        .Text(KrlAttr_ModelName, device.ModelName)
        .Text(KrlAttr_ModelNumber, device.ModelNumber)
        .Text(KrlAttr_SerialNumber, device.SerialNumber)
        .PrimaryDeviceType(device)
        .Text(KrlAttr_DeviceName, device.DeviceName)
        .U8(KrlAttr_RFBand, device.RFBand)
        .U16(KrlAttr_AssociationState, own.AssociationState)
        .U16(KrlAttr_ConfigurationError, device.ConfigurationError);
    if (withKeyAndPasswordId) {
        writer.U16(KrlAttr_DevicePasswordID, device.DevicePasswordID);
    }
    writer.U32(KrlAttr_OSVersion, device.OSVersion);
}

// Computes the authenticator over the previous message's body followed by this one's, and keeps it
// in own.Authenticator. It must be the last attribute: anything appended afterwards would not be
// covered.
bool CScProtocol::AppendAuthenticator(CScMessage& message, ScKeyState& own, DWORD previousType) {
    // The previous message usually came from the peer, yet it is looked up in the own record's
    // chain. For M2 the received M1 must already be in that slot. A type without a slot and a slot
    // still empty both fail the build.
    const CScMessagePtr* previous = own.ChainSlot(previousType);
    if (previous == nullptr || !*previous ||
        !ComputeAuthenticator(own, (*previous)->Body(), message.Body(), own.Authenticator)) {
        return false;
    }
    return message.AppendTlv(KrlAttr_Authenticator, own.Authenticator);
}

// The settings message (its attributes already written) gets the encrypted extensions and the Key
// Wrap Authenticator, becomes the message's plain settings, and goes in encrypted as 0x1018.
bool CScProtocol::AppendSettings(CScMessage& message, CScMessage& settings,
                                 const ScDeviceInfo& device, ScKeyState& own) {
    // The lookup uses the outer message's type, since the settings are only a scratch message.
    // Encrypted extensions go in first so that the Key Wrap Authenticator covers them too.
    AppendExtensions(message.Type(), true, settings, device);
    BYTE keyWrapAuthenticator[SC_AUTHENTICATOR_LEN];
    if (!ComputeKeyWrapAuthenticator(own, settings.Body(), keyWrapAuthenticator) ||
        !settings.AppendTlv(KrlAttr_KeyWrapAuthenticator, keyWrapAuthenticator)) {
        return false;
    }
    // Taken before EncryptSettings, which works in place: afterwards settings.Body() is the
    // ciphertext that is appended as Encrypted Settings. The && below keeps that order and skips
    // the append when encryption fails.
    message.SetPlainSettings(settings.Body());
    return settings.EncryptSettings(tracer_, own) &&
           message.AppendTlv(KrlAttr_EncryptedSettings, settings.Body());
}

// Draws both secret nonces, derives PSK1 and PSK2 from the device password and writes the two
// hashes into the own record.
bool CScProtocol::WriteDevicePasswordHashes(const ScDeviceInfo& device, ScKeyState& own,
                                            const ScKeyState& peer, bool ownIsEnrollee) {
    // Each call draws fresh secret nonces and overwrites the old ones. Building M3 or M4 a second
    // time would therefore break the tie between hashes already sent and the nonces that M5, M6
    // and M7 reveal later. A repeated request has to be answered with the stored message.
    if (!own.HasPublicKey || !peer.HasPublicKey || !RandomBytes(own.SecretNonce1) ||
        !RandomBytes(own.SecretNonce2) || !ComputePsks(own, device.DevicePassword)) {
        return false;
    }
    // Both sides must hash the two public keys in the same order, enrollee first, or the peer
    // could not reproduce the hashes. For M3 the own key is the enrollee's; for M4 the peer's is.
    const ByteSpan enrolleeKey = ownIsEnrollee ? own.PublicKey : peer.PublicKey;
    const ByteSpan registrarKey = ownIsEnrollee ? peer.PublicKey : own.PublicKey;
    return ComputeDevicePasswordHash(own, own.SecretNonce1, own.Psk1, enrolleeKey, registrarKey,
                                     own.Hash1) &&
           ComputeDevicePasswordHash(own, own.SecretNonce2, own.Psk2, enrolleeKey, registrarKey,
                                     own.Hash2);
}

// M1 opens the run, so there is no previous message and no derived key, and it carries no
// authenticator. It still enters the chain, because the authenticator of M2 is computed over it.
HRESULT CScProtocol::CreateMessageM1(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState&,
                                     CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_M1);
    CScAttributeWriter writer(*message);
    // Has to run before the attribute chain, which copies own.PublicKey into the message. A
    // failure is only remembered; the chain is written anyway and Finish discards the result.
    const bool keyWritten = WriteOwnPublicKey(own);
    writer.Header()
        .Bytes(KrlAttr_UUID_E, device.Uuid)
        .Bytes(KrlAttr_MACAddress, device.MacAddress)
        .Bytes(KrlAttr_EnrolleeNonce, own.Nonce)
        .Bytes(KrlAttr_PublicKey, own.PublicKey)
        .U16(KrlAttr_AuthenticationTypeFlags, device.AuthenticationTypeFlags)
        .U16(KrlAttr_EncryptionTypeFlags, device.EncryptionTypeFlags)
        .U8(KrlAttr_ConnectionTypeFlags, device.ConnectionTypeFlags)
        .U16(KrlAttr_ConfigMethods, device.ConfigMethods)
        .U8(KrlAttr_SimpleConfigState, own.SimpleConfigState)
        .Text(KrlAttr_Manufacturer, device.Manufacturer)
        .Text(KrlAttr_ModelName, device.ModelName)
        .Text(KrlAttr_ModelNumber, device.ModelNumber)
        .Text(KrlAttr_SerialNumber, device.SerialNumber)
        .PrimaryDeviceType(device)
        .Text(KrlAttr_DeviceName, device.DeviceName)
        .U8(KrlAttr_RFBand, device.RFBand)
        .U16(KrlAttr_AssociationState, own.AssociationState)
        .U16(KrlAttr_DevicePasswordID, device.DevicePasswordID)
        .U16(KrlAttr_ConfigurationError, device.ConfigurationError)
        .U32(KrlAttr_OSVersion, device.OSVersion);
    AppendExtensions(ScMsg_M1, false, *message, device);
    return Finish(u"CreateMessageM1", keyWritten && writer.Ok(), message, &own, out);
}

HRESULT CScProtocol::CreateMessageM2(const ScDeviceInfo& device, ScKeyState& own,
                                     const ScKeyState& peer, CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_M2);
    CScAttributeWriter writer(*message);
    const bool keyWritten = WriteOwnPublicKey(own);
    WriteDeviceDescription(writer.Header(), device, own, peer, true);
    AppendExtensions(ScMsg_M2, false, *message, device);
    // The order matters: the peer's key is needed for the shared secret, the secret for the
    // derived keys, and those for the authenticator. Each && stops the chain at the first failure,
    // so no later step works on missing input. The MAC address in the derivation is the
    // enrollee's, here the peer's.
    const bool built =
        keyWritten && writer.Ok() && peer.HasPublicKey &&
        ComputeDhSecret(own, std::span<const BYTE, SC_PUBLIC_KEY_LEN>(peer.PublicKey)) &&
        DeriveKeys(own, peer, std::span<const BYTE, SC_MAC_LEN>(peer.MacAddress), false) &&
        AppendAuthenticator(*message, own, ScMsg_M1);
    return Finish(u"CreateMessageM2", built, message, &own, out);
}

// Needs no public key from the peer and derives nothing, so it goes out without an authenticator.
// It stays out of the chain as well: M3 is always authenticated against M2, never against an M2D.
HRESULT CScProtocol::CreateMessageM2D(const ScDeviceInfo& device, ScKeyState& own,
                                      const ScKeyState& peer, CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_M2D);
    CScAttributeWriter writer(*message);
    WriteDeviceDescription(writer.Header(), device, own, peer, false);
    AppendExtensions(ScMsg_M2D, false, *message, device);
    return Finish(u"CreateMessageM2D", writer.Ok(), message, nullptr, out);
}

HRESULT CScProtocol::CreateMessageM3(const ScDeviceInfo& device, ScKeyState& own,
                                     const ScKeyState& peer, CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_M3);
    CScAttributeWriter writer(*message);
    // Runs before the chain because own.Hash1 and own.Hash2 are written into the message below.
    // True means that the own side is the enrollee.
    const bool hashed = WriteDevicePasswordHashes(device, own, peer, true);
    writer.Header()
        .Bytes(KrlAttr_RegistrarNonce, peer.Nonce)
        .Bytes(KrlAttr_E_Hash1, own.Hash1)
        .Bytes(KrlAttr_E_Hash2, own.Hash2);
    AppendExtensions(ScMsg_M3, false, *message, device);
    const bool built = hashed && writer.Ok() && AppendAuthenticator(*message, own, ScMsg_M2);
    return Finish(u"CreateMessageM3", built, message, &own, out);
}

HRESULT CScProtocol::CreateMessageM4(const ScDeviceInfo& device, ScKeyState& own,
                                     const ScKeyState& peer, CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_M4);
    CScAttributeWriter writer(*message);
    // False marks the own side as registrar, which puts the peer's public key first in the hashes.
    const bool hashed = WriteDevicePasswordHashes(device, own, peer, false);
    writer.Header()
        .Bytes(KrlAttr_EnrolleeNonce, peer.Nonce)
        .Bytes(KrlAttr_R_Hash1, own.Hash1)
        .Bytes(KrlAttr_R_Hash2, own.Hash2);
    CScMessagePtr settings = CScMessage::Create(ScMsg_Scratch);
    // M4 commits to both registrar nonces through the hashes but reveals only the first,
    // encrypted. The second stays back until M6, after the enrollee has revealed its own first
    // nonce in M5.
    const bool sealed = hashed && writer.Ok() &&
                        settings->AppendTlv(KrlAttr_R_SNonce1, own.SecretNonce1) &&
                        AppendSettings(*message, *settings, device, own);
    // These extensions go in plain, after the Encrypted Settings and before the authenticator, so
    // the authenticator covers both.
    AppendExtensions(ScMsg_M4, false, *message, device);
    const bool built = sealed && AppendAuthenticator(*message, own, ScMsg_M3);
    return Finish(u"CreateMessageM4", built, message, &own, out);
}

// M5, M6 and M7: the peer's nonce, then one secret nonce drawn with an earlier message of this
// side (`secretFrom`, which must be in the chain) inside the Encrypted Settings.
HRESULT CScProtocol::CreateSecretNonceMessage(const WCHAR* builder, DWORD type, WORD nonceAttribute,
                                              ByteSpan peerNonce, WORD secretAttribute,
                                              ByteSpan secretNonce, DWORD secretFrom,
                                              const ScDeviceInfo& device, ScKeyState& own,
                                              CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(type);
    CScAttributeWriter writer(*message);
    writer.Header().Bytes(nonceAttribute, peerNonce);
    CScMessagePtr settings = CScMessage::Create(ScMsg_Scratch);
    // The filled slot proves that the message which drew the secret nonces was built. Without it
    // the nonce would match no hash the peer holds. For M5 and M7 that message is M3, for M6 it is
    // M4.
    const bool sealed = writer.Ok() && *own.ChainSlot(secretFrom) &&
                        settings->AppendTlv(secretAttribute, secretNonce) &&
                        AppendSettings(*message, *settings, device, own);
    AppendExtensions(type, false, *message, device);
    // Works because M4 to M7 have consecutive type numbers: M5 is authenticated against M4, M6
    // against M5, M7 against M6. It would not do for M3, as M2D's number lies between M2 and M3.
    const bool built = sealed && AppendAuthenticator(*message, own, type - 1);
    return Finish(builder, built, message, &own, out);
}

HRESULT CScProtocol::CreateMessageM5(const ScDeviceInfo& device, ScKeyState& own,
                                     const ScKeyState& peer, CScMessagePtr& out) {
    // Reveals the enrollee's first secret nonce, with which the registrar can check E-Hash1 from
    // M3. The second one waits for M7.
    return CreateSecretNonceMessage(u"CreateMessageM5", ScMsg_M5, KrlAttr_RegistrarNonce,
                                    peer.Nonce, KrlAttr_E_SNonce1, own.SecretNonce1, ScMsg_M3,
                                    device, own, out);
}

HRESULT CScProtocol::CreateMessageM6(const ScDeviceInfo& device, ScKeyState& own,
                                     const ScKeyState& peer, CScMessagePtr& out) {
    // The registrar's counterpart to M7: its second secret nonce lets the enrollee check R-Hash2
    // from M4.
    return CreateSecretNonceMessage(u"CreateMessageM6", ScMsg_M6, KrlAttr_EnrolleeNonce, peer.Nonce,
                                    KrlAttr_R_SNonce2, own.SecretNonce2, ScMsg_M4, device, own,
                                    out);
}

HRESULT CScProtocol::CreateMessageM7(const ScDeviceInfo& device, ScKeyState& own,
                                     const ScKeyState& peer, CScMessagePtr& out) {
    // Names M3 as the source, like M5, because M3 drew both enrollee nonces in one go.
    return CreateSecretNonceMessage(u"CreateMessageM7", ScMsg_M7, KrlAttr_RegistrarNonce,
                                    peer.Nonce, KrlAttr_E_SNonce2, own.SecretNonce2, ScMsg_M3,
                                    device, own, out);
}

HRESULT CScProtocol::CreateMessageM8(const ScDeviceInfo& device, ScKeyState& own,
                                     const ScKeyState& peer, CScMessagePtr& out) {
    // Returns before Finish in order to trace a reason of its own, so it has to clear `out`
    // itself.
    if (device.Credentials.empty()) {
        out.Reset();
        tracer_->Trace(SC_TRACE_ERROR, u"CreateMessageM8() : No credentials set");
        return E_FAIL;
    }
    CScMessagePtr message = CScMessage::Create(ScMsg_M8);
    CScAttributeWriter writer(*message);
    writer.Header().Bytes(KrlAttr_EnrolleeNonce, peer.Nonce);
    // The settings message starts with the credentials as its body, prepared with the enrollee's
    // MAC address. AppendSettings then adds extensions and Key Wrap Authenticator behind them and
    // encrypts the whole.
    CScMessagePtr settings =
        CScMessage::Create(ScMsg_Scratch, SettingsWithMac(device.Credentials, peer.MacAddress));
    const bool sealed = writer.Ok() && AppendSettings(*message, *settings, device, own);
    AppendExtensions(ScMsg_M8, false, *message, device);
    const bool built = sealed && AppendAuthenticator(*message, own, ScMsg_M7);
    // No later message is authenticated against M8, since WSC_DONE carries only nonces, so it is
    // not chained.
    return Finish(u"CreateMessageM8", built, message, nullptr, out);
}

namespace {

// WSC_DONE, WSC_ACK and WSC_NACK: the header and both nonces, the enrollee's first.
void WriteNonces(CScAttributeWriter& writer, bool ownIsEnrollee, const ScKeyState& own,
                 const ScKeyState& peer, ByteSpan registrarNonceOfEnrollee) {
    // An enrollee sends its own nonce first and then the registrar nonce passed in. A registrar
    // sends peer.Nonce and then own.Nonce, and the last argument is ignored.
    writer.Header()
        .Bytes(KrlAttr_EnrolleeNonce, ownIsEnrollee ? own.Nonce : peer.Nonce)
        .Bytes(KrlAttr_RegistrarNonce,
               ownIsEnrollee ? registrarNonceOfEnrollee : ByteSpan(own.Nonce));
}

}  // namespace

HRESULT CScProtocol::CreateMessageDone(bool ownIsEnrollee, const ScKeyState& own,
                                       const ScKeyState& peer, CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_WscDone);
    CScAttributeWriter writer(*message);
    WriteNonces(writer, ownIsEnrollee, own, peer, peer.Nonce);
    return Finish(u"CreateMessageDone", writer.Ok(), message, nullptr, out);
}

HRESULT CScProtocol::CreateMessageAck(bool ownIsEnrollee, const ScKeyState& own,
                                      const ScKeyState& peer, bool answersM2D, CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_WscAck);
    CScAttributeWriter writer(*message);
    // The nonce from an M2D is kept apart from peer.Nonce, so the acknowledgement has to pick the
    // one belonging to the message it answers. This only has an effect when the own side is the
    // enrollee.
    WriteNonces(writer, ownIsEnrollee, own, peer,
                answersM2D ? ByteSpan(peer.DiscoveryRegistrarNonce) : peer.Nonce);
    return Finish(u"CreateMessageAck", writer.Ok(), message, nullptr, out);
}

HRESULT CScProtocol::CreateMessageNack(WORD configurationError, bool ownIsEnrollee,
                                       const ScKeyState& own, const ScKeyState& peer,
                                       CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_WscNack);
    CScAttributeWriter writer(*message);
    WriteNonces(writer, ownIsEnrollee, own, peer, peer.Nonce);
    // Follows the nonces and comes from the caller, not from device.ConfigurationError as in M1,
    // M2 and M2D.
    writer.U16(KrlAttr_ConfigurationError, configurationError);
    return Finish(u"CreateMessageNack", writer.Ok(), message, nullptr, out);
}

HRESULT CScProtocol::CreateEapolStart(bool withBody, CScMessagePtr& out) {
    CScMessagePtr message = CScMessage::Create(ScMsg_EapolStart);
    // Without a body the message stays empty, which is still a success. The -1 leaves the string's
    // terminating zero out of the frame.
    if (withBody) {
        message->AppendBytes(AsBytes(SC_EAPOL_START_BODY, sizeof SC_EAPOL_START_BODY - 1));
    }
    return Finish(u"CreateEapolStart", true, message, nullptr, out);
}

HRESULT CScProtocol::CreateIdentity(bool ownIsRegistrar, CScMessagePtr& out) {
    const char* identity = ownIsRegistrar ? SC_IDENTITY_REGISTRAR : SC_IDENTITY_ENROLLEE;
    // sizeof must be applied to each constant itself: on the `identity` pointer it would give the
    // size of a pointer. The -1 again drops the terminating zero.
    const size_t length =
        ownIsRegistrar ? sizeof SC_IDENTITY_REGISTRAR - 1 : sizeof SC_IDENTITY_ENROLLEE - 1;
    CScMessagePtr message = CScMessage::Create(ScMsg_EapResponseId);
    message->AppendBytes(AsBytes(identity, length));
    // Widened character by character for the 16-bit trace format, which is enough for plain ASCII.
    // The named string keeps the buffer alive during the Trace call.
    const std::u16string wideIdentity(identity, identity + length);
    tracer_->Trace(SC_TRACE_INFO, u"Identity Used: %s", wideIdentity.c_str());
    return Finish(u"CreateIdentity", true, message, nullptr, out);
}

HRESULT CScProtocol::CreateSelectedRegistrar(const ScDeviceInfo& device, CScMessagePtr& out) {
    // The device password decides the flag: with one set the announcement says 1, with an empty
    // one it says 0.
    const int selected = device.DevicePassword.empty() ? 0 : 1;
    // A scratch message, because this is no numbered message of the exchange. The version is
    // therefore written directly instead of through Header(), and the result neither enters the
    // chain nor carries an authenticator.
    CScMessagePtr message = CScMessage::Create(ScMsg_Scratch);
    CScAttributeWriter writer(*message);
    writer.U8(KrlAttr_Version, SC_VERSION_1_0)
        .U8(KrlAttr_SelectedRegistrar, selected)
        .U16(KrlAttr_DevicePasswordID, device.DevicePasswordID)
        .U16(KrlAttr_SelectedRegistrarConfigMethods, device.SelectedRegistrarConfigMethods)
        .Bytes(KrlAttr_UUID_E, device.Uuid);
    tracer_->Trace(SC_TRACE_INFO, u"Selected Registrar: %i", selected);
    return Finish(u"CreateSelectedRegistrar", writer.Ok(), message, nullptr, out);
}
