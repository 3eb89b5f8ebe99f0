/*
 * Manages the life of a party's key record, from a blank record through the start of an exchange
 * to the release of its stored messages. StartKeyExchange clears both parties before it makes new
 * values for the own side. InitKeyState builds on the reset and release functions and adds the
 * fields these keep.
 */
#include "sc_key_state.h"

#include "dh_key.h"
#include "random_bytes.h"

#include <openssl/evp.h>

#include <utility>

void EvpPkeyFree::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

CScMessagePtr* ScKeyState::ChainSlot(DWORD messageType) {
    return const_cast<CScMessagePtr*>(std::as_const(*this).ChainSlot(messageType));
}

const CScMessagePtr* ScKeyState::ChainSlot(DWORD messageType) const {
    if (messageType < ScMsg_M1 || messageType > ScMsg_M7) {
        return nullptr;
    }
    // Chain slots follow the message order M1, M2, M3 ... (M2D has no slot).
    static constexpr size_t kSlot[] = {0, 1, SC_MESSAGE_CHAIN_LEN, 2, 3, 4, 5, 6};
    // M3 (7) reads entry 3 and gets slot 2, M7 (11) gets slot 6. M2D (6) reads the value 7, which
    // fails the size check below and gives null.
    const size_t slot = kSlot[messageType - ScMsg_M1];
    return slot < MessageChain.size() ? &MessageChain[slot] : nullptr;
}

void InitKeyState(ScKeyState& record) {
    ResetKeyState(record);
    SecureWipe(record.MacAddress, sizeof record.MacAddress);
    SecureWipe(record.DiscoveryRegistrarNonce, sizeof record.DiscoveryRegistrarNonce);
    // Has to follow ResetKeyState, which sets this field to "not configured" (1) rather than 0.
    record.SimpleConfigState = 0;
    record.PeerUnconfigured = false;
    ReleaseKeyState(record);
}

void ResetKeyState(ScKeyState& record) {
    record.DhKeyPair.reset();
    record.SimpleConfigState = SC_SIMPLE_CONFIG_NOT_CONFIGURED;
    record.AssociationState = 0;
    record.Nonce.Wipe();
    SecureWipe(record.PublicKey, sizeof record.PublicKey);
    record.HasPublicKey = false;
    SecureWipe(record.Hash1, sizeof record.Hash1);
    SecureWipe(record.Hash2, sizeof record.Hash2);
    record.SecretNonce1.Wipe();
    record.SecretNonce2.Wipe();
    record.Psk1.Wipe();
    record.Psk2.Wipe();
    record.DhSecret.Wipe();
    SecureWipe(record.Authenticator, sizeof record.Authenticator);
    record.AuthKey.Wipe();
    record.KeyWrapKey.Wipe();
    record.Kdk.Wipe();
    record.DhKey.Wipe();
    SecureWipe(record.Iv, sizeof record.Iv);
    record.HasKeys = false;
}

void ReleaseKeyState(ScKeyState& record) {
    for (CScMessagePtr& slot : record.MessageChain) {
        slot.Reset();
    }
}

bool StartKeyExchange(ScKeyState& own, ScKeyState& peer) {
    ResetKeyState(own);
    ResetKeyState(peer);
    // No key pair is generated when the nonce could not be filled.
    return RandomBytes(own.Nonce) && GenerateDhKeyPair(own);
}
