/*
 * Turns the Diffie-Hellman secret and the two nonces into the session keys, then uses AuthKey for
 * authenticators and password proofs. DeriveKeys has to succeed first: it sets HasKeys, and the
 * Compute functions return false without it. ComputePsks in turn has to run before its halves can
 * go into ComputeDevicePasswordHash.
 */
#include "sc_keys.h"

#include "hmac_sha256.h"

namespace {

constexpr char kKdfLabel[] = "Wi-Fi Easy and Secure Key Derivation";
constexpr BYTE kKdfBits[4] = {0x00, 0x00, 0x02, 0x80};  // 640
constexpr size_t kPskLen = 16;

// The full 32-byte MAC goes to a local first, so out stays untouched on failure.
bool Truncated(ByteSpan key, Sha256Pieces pieces, std::span<BYTE, SC_AUTHENTICATOR_LEN> out) {
    ScSecret<SC_HASH_LEN> mac;
    if (!HmacSha256(key, pieces, std::span<BYTE, SC_HASH_LEN>(mac.bytes))) {
        return false;
    }
    std::copy(mac.bytes, mac.bytes + out.size(), out.begin());
    return true;
}

}  // namespace

bool DeriveKeys(ScKeyState& own, const ScKeyState& peer,
                std::span<const BYTE, SC_MAC_LEN> enrolleeMac, bool ownIsEnrollee) {
    // Cleared first, so a failure halfway leaves the record marked as having no keys even if DhKey
    // or Kdk was already overwritten.
    own.HasKeys = false;
    // The enrollee's nonce comes first whichever side runs this; otherwise the two sides would
    // derive different keys.
    const ByteSpan enrolleeNonce = ownIsEnrollee ? own.Nonce : peer.Nonce;
    const ByteSpan registrarNonce = ownIsEnrollee ? peer.Nonce : own.Nonce;
    if (!Sha256({own.DhSecret}, std::span<BYTE, 32>(own.DhKey.bytes)) ||
        !HmacSha256(own.DhKey, {enrolleeNonce, enrolleeMac, registrarNonce},
                    std::span<BYTE, 32>(own.Kdk.bytes))) {
        return false;
    }
    // Three 32-byte blocks give 96 bytes, enough for the 80 (640 bits) named in kKdfBits. AuthKey
    // takes bytes 0 to 31 and KeyWrapKey 32 to 47; the rest is not stored.
    ScSecret<3 * SC_HASH_LEN> blocks;
    for (BYTE i = 1; i <= 3; ++i) {
        const BYTE counter[4] = {0, 0, 0, i};
        // The label goes in without its terminating zero, behind a big-endian block counter that
        // starts at 1.
        if (!HmacSha256(own.Kdk, {counter, AsBytes(kKdfLabel, sizeof kKdfLabel - 1), kKdfBits},
                        std::span<BYTE, 32>(blocks.bytes + (i - 1) * SC_HASH_LEN, SC_HASH_LEN))) {
            return false;
        }
    }
    std::copy(blocks.bytes, blocks.bytes + SC_AUTH_KEY_LEN, own.AuthKey.bytes);
    std::copy(blocks.bytes + SC_AUTH_KEY_LEN, blocks.bytes + SC_AUTH_KEY_LEN + SC_KEY_WRAP_KEY_LEN,
              own.KeyWrapKey.bytes);
    own.HasKeys = true;
    return true;
}

bool ComputeAuthenticator(const ScKeyState& own, ByteSpan previousBody, ByteSpan body,
                          std::span<BYTE, SC_AUTHENTICATOR_LEN> out) {
    return own.HasKeys && Truncated(own.AuthKey, {previousBody, body}, out);
}

bool ComputeKeyWrapAuthenticator(const ScKeyState& own, ByteSpan settings,
                                 std::span<BYTE, SC_AUTHENTICATOR_LEN> out) {
    return own.HasKeys && Truncated(own.AuthKey, {settings}, out);
}

bool ComputePsks(ScKeyState& own, ByteSpan devicePassword) {
    // Rounds up, so an odd length gives the first half the extra byte: 8 bytes split 4 and 4, 7
    // split 4 and 3.
    const size_t firstHalf = (devicePassword.size() + 1) / 2;
    return own.HasKeys &&
           HmacSha256(own.AuthKey, {devicePassword.first(firstHalf)},
                      std::span<BYTE, 32>(own.Psk1.bytes)) &&
           HmacSha256(own.AuthKey, {devicePassword.subspan(firstHalf)},
                      std::span<BYTE, 32>(own.Psk2.bytes));
}

// The psk span must hold at least 16 bytes, and the public values keep the order enrollee,
// registrar on both sides.
bool ComputeDevicePasswordHash(const ScKeyState& own, ByteSpan secretNonce, ByteSpan psk,
                               ByteSpan enrolleePublicKey, ByteSpan registrarPublicKey,
                               std::span<BYTE, SC_HASH_LEN> out) {
    return own.HasKeys &&
           HmacSha256(own.AuthKey,
                      {secretNonce, psk.first(kPskLen), enrolleePublicKey, registrarPublicKey},
                      out);
}
