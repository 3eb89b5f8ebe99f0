// Key derivation, message authenticators and device-password proofs of a run.
#pragma once

#include "sc_key_state.h"

// DHKey, KDK, AuthKey and KeyWrapKey of the own record from its DH secret and both nonces.
[[nodiscard]] bool DeriveKeys(ScKeyState& own, const ScKeyState& peer,
                              std::span<const BYTE, SC_MAC_LEN> enrolleeMac, bool ownIsEnrollee);
// First 8 bytes of HMAC-SHA-256(AuthKey; previous body, body without its Authenticator).
[[nodiscard]] bool ComputeAuthenticator(const ScKeyState& own, ByteSpan previousBody, ByteSpan body,
                                        std::span<BYTE, SC_AUTHENTICATOR_LEN> out);
// First 8 bytes of HMAC-SHA-256(AuthKey; settings without their Key Wrap Authenticator).
[[nodiscard]] bool ComputeKeyWrapAuthenticator(const ScKeyState& own, ByteSpan settings,
                                               std::span<BYTE, SC_AUTHENTICATOR_LEN> out);
// PSK1 and PSK2 of the own record from the two halves of the device password.
[[nodiscard]] bool ComputePsks(ScKeyState& own, ByteSpan devicePassword);
// Hash k = HMAC-SHA-256(AuthKey; secret nonce, first 16 bytes of PSK k, enrollee's public value,
// registrar's public value).
[[nodiscard]] bool ComputeDevicePasswordHash(const ScKeyState& own, ByteSpan secretNonce,
                                             ByteSpan psk, ByteSpan enrolleePublicKey,
                                             ByteSpan registrarPublicKey,
                                             std::span<BYTE, SC_HASH_LEN> out);
