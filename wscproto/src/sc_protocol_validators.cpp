// The validators of CScProtocol. Each runs its steps in order and stops at the first failure.
// Every attribute is taken with the exact width of its field; encrypted settings are
// authenticated (Key Wrap Authenticator) before any attribute is read from them.
#include "dh_key.h"
#include "mac_text.h"
#include "packet_dump.h"
#include "sc_keys.h"
#include "sc_protocol.h"

// Trace texts for the steps that several validators share, passed down so that a helper names the
// message it is working on. A null entry marks a step that the validator does not run: M3 fills
// only the two authenticator texts, and M8 leaves out the secret nonce and device password texts
// because it calls only CheckAuthenticator and OpenSettings. Giving a validator a new shared step
// means filling its text too.
struct CScProtocol::ValidatorTexts {
    const WCHAR* authenticatorMissing;
    const WCHAR* authenticatorMismatch;
    const WCHAR* settingsMissing;
    const WCHAR* secretNonceMissing;
    const WCHAR* keyWrapMissing;
    const WCHAR* keyWrapMismatch;
    const WCHAR* devicePassword;
};

// Traces a warning and hands back E_FAIL, so a validator can report and leave in one statement.
HRESULT CScProtocol::Missing(const WCHAR* text) {
    tracer_->Trace(SC_TRACE_WARNING, text);
    return E_FAIL;
}

// Like Missing, but traced as an error. Callers that need a more specific code drop the returned
// E_FAIL, as M1 and M2 do before they return SC_E_PEER_PUBLIC_KEY.
HRESULT CScProtocol::Mismatch(const WCHAR* text) {
    tracer_->Trace(SC_TRACE_ERROR, text);
    return E_FAIL;
}

// Looks only in the outer, unencrypted body. Attributes inside the Encrypted Settings are read
// with ReadFixed on PlainSettings() instead. The length of the span is the width required.
bool CScProtocol::TakeFixed(const CScMessage& message, WORD type, std::span<BYTE> field) {
    return ReadFixed(message.Body(), type, field);
}

// Compares the peer's Authenticator (already taken) with the one computed over the previous
// message of the chain and this body without its last attribute.
HRESULT CScProtocol::CompareAuthenticator(const CScMessage& message, const ScKeyState& own,
                                          const ScKeyState& peer, DWORD previousType,
                                          const WCHAR* mismatchText) {
    const CScMessagePtr* previous = own.ChainSlot(previousType);
    const ByteSpan body = message.Body();
    BYTE expected[SC_AUTHENTICATOR_LEN];
    // The order of these tests matters. The slot is tested before it is dereferenced, and the body
    // length before the subtraction, which would wrap around for a body shorter than the
    // authenticator attribute. An absent previous message, a short body and a failed computation
    // are all reported as a mismatch.
    if (previous == nullptr || !*previous || body.size() < SC_AUTHENTICATOR_TLV_LEN ||
        !ComputeAuthenticator(own, (*previous)->Body(),
                              body.first(body.size() - SC_AUTHENTICATOR_TLV_LEN), expected) ||
        !SecureEqual(expected, peer.Authenticator)) {
        return Mismatch(mismatchText);
    }
    return S_OK;
}

HRESULT CScProtocol::CheckAuthenticator(const CScMessage& message, const ScKeyState& own,
                                        ScKeyState& peer, DWORD previousType,
                                        const ValidatorTexts& texts) {
    // The received value lands in peer.Authenticator before it is compared, so the field holds the
    // peer's claim even when the comparison then fails. M2 does not use this method because its
    // keys have to be derived between the two steps.
    if (!TakeFixed(message, KrlAttr_Authenticator, peer.Authenticator)) {
        return Missing(texts.authenticatorMissing);
    }
    return CompareAuthenticator(message, own, peer, previousType, texts.authenticatorMismatch);
}

// Decrypts the Encrypted Settings into the message's plain settings and checks their Key Wrap
// Authenticator, the last attribute of the plaintext.
HRESULT CScProtocol::OpenSettings(CScMessage& message, const ScKeyState& own,
                                  const ValidatorTexts& texts, bool dumpPlain) {
    // The value is the IV followed by the ciphertext. With AES's 16-byte IV and block, 32 bytes is
    // the shortest value accepted, while 40 is refused because the 24 bytes after the IV are not
    // whole blocks.
    ScBytes value;
    // An IV and at least one whole block of ciphertext.
    if (!message.GetTlvValue(KrlAttr_EncryptedSettings, value) ||
        value.size() < SC_IV_LEN + SC_AES_BLOCK_LEN ||
        (value.size() - SC_IV_LEN) % SC_AES_BLOCK_LEN != 0) {
        return Missing(texts.settingsMissing);
    }
    // Decryption works in place, so it runs on a scratch message. The body of the real message
    // must stay as received, because the authenticator of the next message in the chain is
    // computed over it.
    CScMessagePtr settings = CScMessage::Create(ScMsg_Scratch, value);
    const bool decrypted = settings->DecryptSettings(tracer_, own);
    // Stored before the result is looked at, so that the dump below can show what came out even
    // when decryption failed. Plain settings being present therefore proves nothing; only S_OK
    // from this method means that they were authenticated.
    message.SetPlainSettings(settings->Body());
    const ByteSpan plain = message.PlainSettings();
    if (dumpPlain) {
        tracer_->Trace(SC_TRACE_DETAIL,
                       u"ValidateMessageM8() : Decrypted credentials with len=0x%x",
                       static_cast<unsigned>(plain.size()));
        DumpDecryptedSettings(tracer_, SC_TRACE_DETAIL, plain);
    }
    // A wrong key usually shows up here as bad padding, before there is an authenticator to
    // compare, so it shares the text of a failed Key Wrap Authenticator.
    if (!decrypted) {
        return Mismatch(texts.keyWrapMismatch);
    }
    BYTE received[SC_AUTHENTICATOR_LEN];
    // The attribute is found by its type, but the expected value below covers everything except
    // the last SC_AUTHENTICATOR_TLV_LEN bytes. The two agree only on a layout where the sender
    // puts this attribute last.
    if (!ReadFixed(plain, KrlAttr_KeyWrapAuthenticator, received)) {
        return Missing(texts.keyWrapMissing);
    }
    BYTE expected[SC_AUTHENTICATOR_LEN];
    // Tested again before the subtraction, so that the length given to first() cannot wrap around.
    if (plain.size() < SC_AUTHENTICATOR_TLV_LEN ||
        !ComputeKeyWrapAuthenticator(own, plain.first(plain.size() - SC_AUTHENTICATOR_TLV_LEN),
                                     expected) ||
        !SecureEqual(expected, received)) {
        return Mismatch(texts.keyWrapMismatch);
    }
    return S_OK;
}

// Hash k recomputed from the peer's revealed secret nonce k and the own PSK k, compared with the
// peer's hash k received earlier.
HRESULT CScProtocol::CheckDevicePasswordHash(int k, const ScKeyState& own, const ScKeyState& peer,
                                             bool ownIsEnrollee, const WCHAR* mismatchText) {
    // The hash takes the keys by role and not by owner, so both ends feed them in the same order.
    // An enrollee checking M4 passes its own key first, and a registrar checking M5 passes the
    // peer's key first; either way the enrollee's key leads.
    const ByteSpan enrolleeKey = ownIsEnrollee ? own.PublicKey : peer.PublicKey;
    const ByteSpan registrarKey = ownIsEnrollee ? peer.PublicKey : own.PublicKey;
    BYTE hash[SC_HASH_LEN];
    // Any k other than 1 selects the second half. The PSK is the own one on purpose: the hash can
    // match only if the peer built it from the same half of the device password.
    if (!ComputeDevicePasswordHash(own, k == 1 ? peer.SecretNonce1 : peer.SecretNonce2,
                                   k == 1 ? own.Psk1 : own.Psk2, enrolleeKey, registrarKey, hash)) {
        return Mismatch(mismatchText);
    }
    // A hash that was computed but differs gets its own code, SC_E_DEVICE_PASSWORD, so that a
    // caller can tell a wrong password from a malformed message. A hash that could not be computed
    // gives E_FAIL above, with the same trace text.
    if (!SecureEqual(hash, ByteSpan(k == 1 ? peer.Hash1 : peer.Hash2))) {
        tracer_->Trace(SC_TRACE_ERROR, mismatchText);
        return SC_E_DEVICE_PASSWORD;
    }
    return S_OK;
}

// M4 (k = 1, enrollee), M5 (k = 1, registrar), M6 (k = 2, enrollee), M7 (k = 2, registrar) after
// their own first steps: settings, the secret nonce k, the hash check k.
HRESULT CScProtocol::ValidateSecretNonceMessage(CScMessage& message, ScKeyState& own,
                                                ScKeyState& peer, int k, bool ownIsEnrollee,
                                                const ValidatorTexts& texts) {
    // Has to come first, because the secret nonce exists only in the decrypted settings.
    HRESULT hr = OpenSettings(message, own, texts, false);
    if (FAILED(hr)) {
        return hr;
    }
    // The nonce wanted is the sender's, which is the opposite role to our own. For M6 (k = 2, own
    // side enrollee) this gives KrlAttr_R_SNonce2; for M7 (k = 2, own side registrar) it gives
    // KrlAttr_E_SNonce2.
    const WORD attribute = ownIsEnrollee ? (k == 1 ? KrlAttr_R_SNonce1 : KrlAttr_R_SNonce2)
                                         : (k == 1 ? KrlAttr_E_SNonce1 : KrlAttr_E_SNonce2);
    if (!ReadFixed(message.PlainSettings(), attribute,
                   k == 1 ? peer.SecretNonce1 : peer.SecretNonce2)) {
        return Missing(texts.secretNonceMissing);
    }
    // The message enters the chain only after this check passes, so a refused message never
    // becomes the base of a later authenticator. The slot is chosen by the message's own type,
    // which must be one that has a slot.
    hr = CheckDevicePasswordHash(k, own, peer, ownIsEnrollee, texts.devicePassword);
    if (FAILED(hr)) {
        return hr;
    }
    *own.ChainSlot(message.Type()) = CScMessagePtr(&message);
    return S_OK;
}

// Registrar side. M1 opens the chain and no keys exist yet, so there is no authenticator to check.
// The accepted message is kept in the M1 slot, and the peer's key, nonce and MAC address stay in
// the peer record.
HRESULT CScProtocol::ValidateMessageM1(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    if (!TakeFixed(message, KrlAttr_PublicKey, peer.PublicKey)) {
        return Missing(u"ValidateMessageM1() : Public key is not present in this message");
    }
    // Assigned on both outcomes, so a refused key also clears a flag left by an earlier message.
    peer.HasPublicKey = IsValidDhPublicValue(peer.PublicKey);
    if (!peer.HasPublicKey) {
        Mismatch(u"ValidateMessageM1() : Public key is not valid");
        return SC_E_PEER_PUBLIC_KEY;
    }
    if (!TakeFixed(message, KrlAttr_EnrolleeNonce, peer.Nonce)) {
        return Missing(u"ValidateMessageM1() : Enrollee Nonce is not present in this message");
    }
    if (!TakeFixed(message, KrlAttr_MACAddress, peer.MacAddress)) {
        return Missing(u"ValidateMessageM1() : Enrollee MAC is not present in this message");
    }
    const std::u16string macText = FormatMacText(peer.MacAddress);
    tracer_->Trace(SC_TRACE_INFO,
                   u"ValidateMessageM1() : Enrollee MAC from M1 packet: %s will be used.",
                   macText.c_str());
    if (device.ConfigureAp) {
        // The state attribute is optional: without it PeerUnconfigured keeps its former value and
        // M1 is still accepted. M7 uses the flag to decide whether to keep the access point's
        // settings. The trace prints the flag, not the received byte, so 1 means unconfigured.
        BYTE state = 0;
        if (ReadU8(message.Body(), KrlAttr_SimpleConfigState, state)) {
            peer.PeerUnconfigured = state == SC_SIMPLE_CONFIG_NOT_CONFIGURED;
        }
        tracer_->Trace(SC_TRACE_DETAIL, u"ValidateMessageM1() : Simple Config AP state=%d",
                       peer.PeerUnconfigured ? 1 : 0);
    }
    *own.ChainSlot(ScMsg_M1) = CScMessagePtr(&message);
    return S_OK;
}

// Enrollee side. The authenticator can be compared only after the DH secret and then the keys have
// been made, which fixes the order of the steps: public key, registrar nonce, DH secret,
// authenticator, key derivation, comparison.
HRESULT CScProtocol::ValidateMessageM2(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    if (!TakeFixed(message, KrlAttr_PublicKey, peer.PublicKey)) {
        return Missing(u"ValidateMessageM2() : Public key is not present in this message");
    }
    // Taken before the key is checked: the WSC_NACK that refuses the key carries it.
    if (!TakeFixed(message, KrlAttr_RegistrarNonce, peer.Nonce)) {
        return Missing(u"ValidateMessageM2() : Registrar Nonce is not present in this message");
    }
    // Computing the shared secret doubles as the validity check of the key, so success leaves the
    // secret ready for DeriveKeys. M1 only tests the value.
    peer.HasPublicKey =
        ComputeDhSecret(own, std::span<const BYTE, SC_PUBLIC_KEY_LEN>(peer.PublicKey));
    if (!peer.HasPublicKey) {
        Mismatch(u"ValidateMessageM2() : Public key is not valid");
        return SC_E_PEER_PUBLIC_KEY;
    }
    if (!TakeFixed(message, KrlAttr_Authenticator, peer.Authenticator)) {
        return Missing(
            u"ValidateMessageM2() : Registrar Authenticator is not present in this message");
    }
    const WCHAR* mismatch =
        u"ValidateMessageM2() : Enrollee and Registrar AUTHENTICATORS are not matching";
    // The address is the own device's, since the enrollee's MAC address goes into the WSC key
    // derivation and this side is the enrollee. A failed derivation is reported as an
    // authenticator mismatch.
    if (!DeriveKeys(own, peer, std::span<const BYTE, SC_MAC_LEN>(device.MacAddress), true)) {
        return Mismatch(mismatch);
    }
    const HRESULT hr = CompareAuthenticator(message, own, peer, ScMsg_M1, mismatch);
    if (FAILED(hr)) {
        return hr;
    }
    *own.ChainSlot(ScMsg_M2) = CScMessagePtr(&message);
    return S_OK;
}

// M2D brings no keys and does not join the chain. Its nonce goes into a field of its own, so the
// peer.Nonce taken from an M2 is not overwritten.
HRESULT CScProtocol::ValidateMessageM2D(ScKeyState&, ScKeyState& peer, CScMessage& message) {
    if (!TakeFixed(message, KrlAttr_RegistrarNonce, peer.DiscoveryRegistrarNonce)) {
        return Missing(u"ValidateMessageM2D() : Registrar Nonce is not present in this message");
    }
    return S_OK;
}

HRESULT CScProtocol::ValidateMessageM3(ScDeviceInfo&, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    static constexpr ValidatorTexts kTexts = {
        u"ValidateMessageM3() : Enrollee Authenticator is not present in this message",
        u"ValidateMessageM3() : Enrollee and Registrar AUTHENTICATORS are not matching",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    const HRESULT hr = CheckAuthenticator(message, own, peer, ScMsg_M2, kTexts);
    if (FAILED(hr)) {
        return hr;
    }
    // Both hashes are commitments that cannot be checked yet. Hash1 is tested in M5 and Hash2 in
    // M7, once the enrollee has revealed the matching secret nonce.
    if (!TakeFixed(message, KrlAttr_E_Hash1, peer.Hash1)) {
        return Missing(u"ValidateMessageM3() : Enrollee Hash1 is not present in this message");
    }
    if (!TakeFixed(message, KrlAttr_E_Hash2, peer.Hash2)) {
        return Missing(u"ValidateMessageM3() : Enrollee Hash2 is not present in this message");
    }
    *own.ChainSlot(ScMsg_M3) = CScMessagePtr(&message);
    return S_OK;
}

HRESULT CScProtocol::ValidateMessageM4(ScDeviceInfo&, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    static constexpr ValidatorTexts kTexts = {
        u"ValidateMessageM4() : Registrar Authenticator is not present in this message",
        u"ValidateMessageM4() : Enrollee and Registrar AUTHENTICATORS are not matching",
        u"ValidateMessageM4() : Encrypted Setting is not present in this message",
        u"ValidateMessageM4() : Registrar Secret Nonce 1 is not present in this message",
        u"ValidateMessageM4() : KWA is not present in decrypted message",
        u"ValidateMessageM4() : HMAC validation of Decrypted data failed",
        u"ValidateMessageM4() : Other end does not have Device password!!!",
    };
    const HRESULT hr = CheckAuthenticator(message, own, peer, ScMsg_M3, kTexts);
    if (FAILED(hr)) {
        return hr;
    }
    // Both hashes must be in the peer record before the shared steps run, because this same
    // message reveals secret nonce 1 and is checked against Hash1 at once. Hash2 waits for M6.
    if (!TakeFixed(message, KrlAttr_R_Hash1, peer.Hash1)) {
        return Missing(u"ValidateMessageM4() : Registrar Hash1 is not present in this message");
    }
    if (!TakeFixed(message, KrlAttr_R_Hash2, peer.Hash2)) {
        return Missing(u"ValidateMessageM4() : Registrar Hash2 is not present in this message");
    }
    return ValidateSecretNonceMessage(message, own, peer, 1, true, kTexts);
}

HRESULT CScProtocol::ValidateMessageM5(ScDeviceInfo&, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    static constexpr ValidatorTexts kTexts = {
        u"ValidateMessageM5() : Enrollee Authenticator is not present in this message",
        u"ValidateMessageM5() : Enrollee and Registrar AUTHENTICATORS are not matching",
        u"ValidateMessageM5() : Encrypted Setting is not present in this message",
        u"ValidateMessageM5() : Enrollee Secret Nonce 1 is not present in this message",
        u"ValidateMessageM5() : KWA is not present in decrypted message",
        u"ValidateMessageM5() : HMAC validation of Decrypted data failed",
        u"ValidateMessageM5() : Other end does not have Device password!!!",
    };
    // The enrollee now reveals secret nonce 1, which is checked against the Hash1 kept from M3.
    // The shared steps run only after the authenticator over M4 has matched.
    const HRESULT hr = CheckAuthenticator(message, own, peer, ScMsg_M4, kTexts);
    return FAILED(hr) ? hr : ValidateSecretNonceMessage(message, own, peer, 1, false, kTexts);
}

HRESULT CScProtocol::ValidateMessageM6(ScDeviceInfo&, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    static constexpr ValidatorTexts kTexts = {
        u"ValidateMessageM6() : Registrar Authenticator is not present in this message",
        u"ValidateMessageM6() : Enrollee and Registrar AUTHENTICATORS are not matching",
        u"ValidateMessageM6() : Encrypted Setting is not present in this message",
        u"ValidateMessageM6() : Registrar Secret Nonce 2 is not present in this message",
        u"ValidateMessageM6() : KWA is not present in decrypted message",
        u"ValidateMessageM6() : HMAC validation of Decrypted data failed",
        u"ValidateMessageM6() : Other end does not have Device password!!!",
    };
    // Reveals the registrar's secret nonce 2, checked against the Hash2 kept from M4. Once this
    // passes, the registrar has shown that it knows both halves of the device password.
    const HRESULT hr = CheckAuthenticator(message, own, peer, ScMsg_M5, kTexts);
    return FAILED(hr) ? hr : ValidateSecretNonceMessage(message, own, peer, 2, true, kTexts);
}

HRESULT CScProtocol::ValidateMessageM7(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    static constexpr ValidatorTexts kTexts = {
        u"ValidateMessageM7() : Enrollee Authenticator is not present in this message",
        u"ValidateMessageM7() : Enrollee and Registrar AUTHENTICATORS are not matching",
        u"ValidateMessageM7() : Encrypted Setting is not present in this message",
        u"ValidateMessageM7() : Enrollee Secret Nonce 2 is not present in this message",
        u"ValidateMessageM7() : KWA is not present in decrypted message",
        u"ValidateMessageM7() : HMAC validation of Decrypted data failed",
        u"ValidateMessageM7() : Other end does not have Device password!!!",
    };
    HRESULT hr = CheckAuthenticator(message, own, peer, ScMsg_M6, kTexts);
    if (SUCCEEDED(hr)) {
        hr = ValidateSecretNonceMessage(message, own, peer, 2, false, kTexts);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // Only an access point that is already configured has current settings worth keeping. The
    // whole plaintext replaces device.Credentials, including the secret nonce and the Key Wrap
    // Authenticator, so a reader must pick out the attributes it needs. In every other case the
    // credentials stay as they were.
    if (device.ConfigureAp && !peer.PeerUnconfigured) {
        const ScBytes& plain = message.PlainSettings();
        tracer_->Trace(SC_TRACE_DETAIL,
                       u"ValidateMessageM7() : Decrypted credentials with len=0x%x",
                       static_cast<unsigned>(plain.size()));
        DumpDecryptedSettings(tracer_, SC_TRACE_DETAIL, plain);
        device.Credentials = plain;
    }
    return S_OK;
}

HRESULT CScProtocol::ValidateMessageM8(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                                       CScMessage& message) {
    static constexpr ValidatorTexts kTexts = {
        u"ValidateMessageM8() : Registrar Authenticator is not present in this message",
        u"ValidateMessageM8() : Enrollee and Registrar AUTHENTICATORS are not matching",
        u"ValidateMessageM8() : Encrypted Setting is not present in this message",
        nullptr,
        u"ValidateMessageM8() : KWA is not present in decrypted message",
        u"ValidateMessageM8() : HMAC validation of Decrypted data failed",
        nullptr,
    };
    HRESULT hr = CheckAuthenticator(message, own, peer, ScMsg_M7, kTexts);
    if (SUCCEEDED(hr)) {
        // M8 carries no secret nonce, so only the settings are opened. The message is not put into
        // a chain slot, as no validator here builds on it.
        hr = OpenSettings(message, own, kTexts, true);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // Collects each Credential attribute whole, header included, in the order received; the
    // position carries the search on from one find to the next. Two credentials of 60 and 80 bytes
    // in total give a buffer of 140 bytes. Other attributes, such as the Key Wrap Authenticator,
    // are left behind.
    ScBytes credentials;
    const ByteSpan plain = message.PlainSettings();
    size_t position = 0;
    TlvView credential;
    while (FindTlv(plain, KrlAttr_Credential, position, credential)) {
        const ByteSpan whole = plain.subspan(credential.offset, credential.TotalLength());
        credentials.insert(credentials.end(), whole.begin(), whole.end());
    }
    if (credentials.empty()) {
        return Missing(u"ValidateMessageM8() : Credential is not present in decrypted message");
    }
    // Swapped in only when at least one credential was found, so a refused M8 leaves the device's
    // former credentials alone.
    device.Credentials.swap(credentials);
    return S_OK;
}

// Message types outside M2 to WscDone pass unchecked, which relies on the numeric order of the
// type values. Within the range, a nonce that is absent or of the wrong width fails just like one
// that differs.
HRESULT CScProtocol::CheckNonce(WORD attributeType, const CScMessage& message,
                                std::span<const BYTE, SC_NONCE_LEN> expected) const {
    if (message.Type() < ScMsg_M2 || message.Type() > ScMsg_WscDone) {
        return S_OK;
    }
    BYTE nonce[SC_NONCE_LEN];
    return ReadFixed(message.Body(), attributeType, nonce) && SecureEqual(nonce, expected) ? S_OK
                                                                                           : E_FAIL;
}
