// AES-128-CBC with PKCS#7 padding under the own record's KeyWrapKey: the cipher of the Encrypted
// Settings attribute.
#pragma once

#include "sc_key_state.h"

class ITracer;

// Draws a new IV into the own record and encrypts; out receives the ciphertext. False, with a
// level-1 trace naming the failed step, when any step fails (out then holds what was produced).
[[nodiscard]] bool EncryptMsg(ITracer* tracer, ScKeyState& own, ByteSpan plain, ScBytes& out);
// Decrypts with the given IV; out receives the plaintext. A bad last block (wrong key or padding)
// fails at the final step, leaving the plaintext of all blocks but the last.
[[nodiscard]] bool DecryptMsg(ITracer* tracer, const ScKeyState& own, ByteSpan cipher,
                              std::span<const BYTE, SC_IV_LEN> iv, ScBytes& out);
