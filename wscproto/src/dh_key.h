// Diffie-Hellman on the 1536-bit MODP group of RFC 3526 (generator 2). Public values and the
// agreed secret travel and are hashed as 192-byte big-endian numbers, left-padded with zeros.
#pragma once

#include "sc_key_state.h"

// A fresh key pair in the own record.
[[nodiscard]] bool GenerateDhKeyPair(ScKeyState& own);
// The own public value, written into the own record's public-key field.
[[nodiscard]] bool WriteOwnPublicKey(ScKeyState& own);
// True for a public value in [2, p-2]; anything else is refused before any agreement.
bool IsValidDhPublicValue(std::span<const BYTE, SC_PUBLIC_KEY_LEN> value);
// The agreed value with the peer's public value into the own record's DH secret (192 bytes,
// left-padded). False, with the secret wiped, for a refused peer value or a failed agreement.
[[nodiscard]] bool ComputeDhSecret(ScKeyState& own,
                                   std::span<const BYTE, SC_PUBLIC_KEY_LEN> peerValue);
