#include "dh_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/dh.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kGroupName[] = "modp_1536";

// The group's prime p minus 2 (p ends in 64 one bits, so only the last byte changes).
constexpr BYTE kPrimeMinus2[SC_PUBLIC_KEY_LEN] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0xC2, 0x34,
    0xC4, 0xC6, 0x62, 0x8B, 0x80, 0xDC, 0x1C, 0xD1, 0x29, 0x02, 0x4E, 0x08, 0x8A, 0x67, 0xCC, 0x74,
    0x02, 0x0B, 0xBE, 0xA6, 0x3B, 0x13, 0x9B, 0x22, 0x51, 0x4A, 0x08, 0x79, 0x8E, 0x34, 0x04, 0xDD,
    0xEF, 0x95, 0x19, 0xB3, 0xCD, 0x3A, 0x43, 0x1B, 0x30, 0x2B, 0x0A, 0x6D, 0xF2, 0x5F, 0x14, 0x37,
    0x4F, 0xE1, 0x35, 0x6D, 0x6D, 0x51, 0xC2, 0x45, 0xE4, 0x85, 0xB5, 0x76, 0x62, 0x5E, 0x7E, 0xC6,
    0xF4, 0x4C, 0x42, 0xE9, 0xA6, 0x37, 0xED, 0x6B, 0x0B, 0xFF, 0x5C, 0xB6, 0xF4, 0x06, 0xB7, 0xED,
    0xEE, 0x38, 0x6B, 0xFB, 0x5A, 0x89, 0x9F, 0xA5, 0xAE, 0x9F, 0x24, 0x11, 0x7C, 0x4B, 0x1F, 0xE6,
    0x49, 0x28, 0x66, 0x51, 0xEC, 0xE4, 0x5B, 0x3D, 0xC2, 0x00, 0x7C, 0xB8, 0xA1, 0x63, 0xBF, 0x05,
    0x98, 0xDA, 0x48, 0x36, 0x1C, 0x55, 0xD3, 0x9A, 0x69, 0x16, 0x3F, 0xA8, 0xFD, 0x24, 0xCF, 0x5F,
    0x83, 0x65, 0x5D, 0x23, 0xDC, 0xA3, 0xAD, 0x96, 0x1C, 0x62, 0xF3, 0x56, 0x20, 0x85, 0x52, 0xBB,
    0x9E, 0xD5, 0x29, 0x07, 0x70, 0x96, 0x96, 0x6D, 0x67, 0x0C, 0x35, 0x4E, 0x4A, 0xBC, 0x98, 0x04,
    0xF1, 0x74, 0x6C, 0x08, 0xCA, 0x23, 0x73, 0x27, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD,
};

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// The peer's value as a key of the own key's group, for the agreement.
EvpPkeyPtr MakePeerKey(EVP_PKEY* own, std::span<const BYTE, SC_PUBLIC_KEY_LEN> value) {
    EvpPkeyPtr key(EVP_PKEY_new());
    if (!key || EVP_PKEY_copy_parameters(key.get(), own) != 1 ||
        EVP_PKEY_set1_encoded_public_key(key.get(), value.data(), value.size()) != 1) {
        return nullptr;
    }
    return key;
}

bool Agree(EVP_PKEY* own, EVP_PKEY* peer, std::span<BYTE, SC_PUBLIC_KEY_LEN> secret) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    size_t length = secret.size();
    // Padding keeps the secret at the group's full 192 bytes even with leading zero bytes.
    return ctx && EVP_PKEY_derive_init(ctx.get()) == 1 &&
           EVP_PKEY_CTX_set_dh_pad(ctx.get(), 1) == 1 &&
           EVP_PKEY_derive_set_peer_ex(ctx.get(), peer, 0) == 1 &&
           EVP_PKEY_derive(ctx.get(), secret.data(), &length) == 1 && length == secret.size();
}

}  // namespace

bool GenerateDhKeyPair(ScKeyState& own) {
    own.DhKeyPair.reset();
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    char group[sizeof kGroupName];
    std::memcpy(group, kGroupName, sizeof kGroupName);
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_params(ctx.get(), params) != 1 ||
        EVP_PKEY_generate(ctx.get(), &key) != 1) {
        return false;
    }
    own.DhKeyPair.reset(key);
    // The library builds its key-exchange, SHA-256 and cipher methods on their first use in the
    // process, which costs more than the agreement itself; fetching them with the key pair keeps
    // that cost off the answers to the peer's key and to its first encrypted settings (the
    // library keeps what was fetched).
    EVP_KEYEXCH_free(EVP_KEYEXCH_fetch(nullptr, "DH", nullptr));
    EVP_MD_free(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    EVP_CIPHER_free(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr));
    return true;
}

bool WriteOwnPublicKey(ScKeyState& own) {
    own.HasPublicKey = false;
    SecureWipe(own.PublicKey, sizeof own.PublicKey);
    BIGNUM* raw = nullptr;
    if (!own.DhKeyPair ||
        EVP_PKEY_get_bn_param(own.DhKeyPair.get(), OSSL_PKEY_PARAM_PUB_KEY, &raw) != 1) {
        return false;
    }
    BnPtr pub(raw);
    own.HasPublicKey =
        BN_bn2binpad(pub.get(), own.PublicKey, sizeof own.PublicKey) == sizeof own.PublicKey;
    return own.HasPublicKey;
}

bool IsValidDhPublicValue(std::span<const BYTE, SC_PUBLIC_KEY_LEN> value) {
    // value >= 2: some byte before the last is set, or the last byte is at least 2.
    const bool atLeastTwo =
        std::any_of(value.begin(), value.end() - 1, [](BYTE b) { return b != 0; }) ||
        value.back() >= 2;
    return atLeastTwo && std::memcmp(value.data(), kPrimeMinus2, sizeof kPrimeMinus2) <= 0;
}

bool ComputeDhSecret(ScKeyState& own, std::span<const BYTE, SC_PUBLIC_KEY_LEN> peerValue) {
    own.DhSecret.Wipe();
    if (!own.DhKeyPair || !IsValidDhPublicValue(peerValue)) {
        return false;
    }
    EvpPkeyPtr peer = MakePeerKey(own.DhKeyPair.get(), peerValue);
    if (!peer || !Agree(own.DhKeyPair.get(), peer.get(),
                        std::span<BYTE, SC_PUBLIC_KEY_LEN>(own.DhSecret.bytes))) {
        own.DhSecret.Wipe();
        return false;
    }
    return true;
}
