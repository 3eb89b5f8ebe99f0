// Per-party key state of a registration-protocol run. A state machine holds two: its own record
// and the peer's. Which fields are filled depends on the side (see each field).
#pragma once

#include "sc_bytes.h"
#include "sc_constants.h"
#include "sc_message.h"

#include <array>
#include <memory>

struct evp_pkey_st;

struct EvpPkeyFree {
    void operator()(evp_pkey_st* key) const;
};
using EvpPkeyPtr = std::unique_ptr<evp_pkey_st, EvpPkeyFree>;

struct ScKeyState {
    ScKeyState() = default;
    ScKeyState(const ScKeyState&) = delete;
    ScKeyState& operator=(const ScKeyState&) = delete;

    BYTE MacAddress[SC_MAC_LEN] = {};  // peer: the enrollee's MAC from M1 (registrar side)
    EvpPkeyPtr DhKeyPair;              // own: group parameters and the key pair
    BYTE SimpleConfigState = 0;        // sent in M1
    WORD AssociationState = 0;         // sent in M1, M2, M2D
    ScSecret<SC_NONCE_LEN> Nonce;      // own nonce, or the peer's from M1 / M2
    BYTE DiscoveryRegistrarNonce[SC_NONCE_LEN] = {};  // peer: Registrar Nonce of the last M2D
    BYTE PublicKey[SC_PUBLIC_KEY_LEN] = {};           // own value when M1 / M2 is built; peer's
    bool HasPublicKey = false;                        // PublicKey holds a value in [2, p-2]
    BYTE Hash1[SC_HASH_LEN] = {};
    BYTE Hash2[SC_HASH_LEN] = {};
    ScSecret<SC_NONCE_LEN> SecretNonce1;
    ScSecret<SC_NONCE_LEN> SecretNonce2;
    ScSecret<SC_HASH_LEN> Psk1;  // the first 16 bytes are the standard's PSK1
    ScSecret<SC_HASH_LEN> Psk2;
    ScSecret<SC_PUBLIC_KEY_LEN> DhSecret;           // big-endian, left-padded to 192 bytes
    BYTE Authenticator[SC_AUTHENTICATOR_LEN] = {};  // own: last built; peer: last received
    ScSecret<SC_AUTH_KEY_LEN> AuthKey;
    ScSecret<SC_KEY_WRAP_KEY_LEN> KeyWrapKey;
    ScSecret<SC_HASH_LEN> Kdk;
    ScSecret<SC_HASH_LEN> DhKey;
    BYTE Iv[SC_IV_LEN] = {};        // own: IV of the last encryption
    bool HasKeys = false;           // own: DeriveKeys succeeded since the last reset
    bool PeerUnconfigured = false;  // peer: M1 said "not configured" (access-point runs)
    std::array<CScMessagePtr, SC_MESSAGE_CHAIN_LEN> MessageChain;  // own: M1 to M7

    // Chain slot of M1 to M7; null for any other type.
    CScMessagePtr* ChainSlot(DWORD messageType);
    const CScMessagePtr* ChainSlot(DWORD messageType) const;
};

// Every field zero, chain empty (a new record already is).
void InitKeyState(ScKeyState& record);
// Frees the key pair and clears the exchange's values; keeps the MAC, the discovery registrar
// nonce, the peer-unconfigured flag and the message chain.
void ResetKeyState(ScKeyState& record);
// Releases the seven chain references.
void ReleaseKeyState(ScKeyState& record);
// Start of an exchange: both records reset, a new own nonce, a new key pair. False when the
// random source or the key generation failed; the run cannot go on then.
[[nodiscard]] bool StartKeyExchange(ScKeyState& own, ScKeyState& peer);
