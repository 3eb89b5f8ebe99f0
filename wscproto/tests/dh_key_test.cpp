// Diffie-Hellman on the 1536-bit group: padding of public values and secrets, and the range of
// peer values taken.
#include "dh_key.h"
#include "test_support.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <gtest/gtest.h>

namespace {

using PublicValue = std::array<BYTE, SC_PUBLIC_KEY_LEN>;

// The values are big-endian, so the last byte is the lowest: SmallValue(2) is the number 2 behind
// leading zeros up to the full key length.
PublicValue SmallValue(BYTE last) {
    PublicValue value{};
    value.back() = last;
    return value;
}

// The group's prime as OpenSSL knows it.
PublicValue Prime() {
    // The key pair is generated only to read the group parameters out of it.
    ScKeyState own;
    EXPECT_TRUE(GenerateDhKeyPair(own));
    // Starting from null makes OpenSSL allocate the number, which is why it is freed below.
    BIGNUM* p = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(own.DhKeyPair.get(), OSSL_PKEY_PARAM_FFC_P, &p), 1);
    PublicValue value{};
    EXPECT_EQ(BN_bn2binpad(p, value.data(), value.size()), static_cast<int>(value.size()));
    BN_free(p);
    return value;
}

PublicValue Minus(PublicValue value, BYTE amount) {
    // Only used on values whose last byte is at least `amount` (p ends in FF).
    value.back() = static_cast<BYTE>(value.back() - amount);
    return value;
}

// A key pair whose private value is 1: its public value is the generator 2, and the secret it
// agrees on with a peer value y is y itself.
void SetPrivateValueOne(ScKeyState& own) {
    BIGNUM* one = BN_new();
    BIGNUM* two = BN_new();
    BN_set_word(one, 1);
    BN_set_word(two, 2);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "modp_1536", 0);
    // The builder keeps only pointers to the numbers, so they have to live until
    // OSSL_PARAM_BLD_to_param has run.
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, one);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PUB_KEY, two);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    EVP_PKEY* key = nullptr;
    // A failed ASSERT leaves just this helper. The key pair then stays unset, and the calling test
    // stops at its own ASSERT on WriteOwnPublicKey.
    ASSERT_EQ(EVP_PKEY_fromdata_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_KEYPAIR, params), 1);
    // Ownership of the key passes to the state here, so it is not freed with the rest.
    own.DhKeyPair.reset(key);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(one);
    BN_free(two);
}

TEST(DhKey, PublicValueAndSecretKeepTheirLeadingZeroBytes) {
    ScKeyState own;
    SetPrivateValueOne(own);
    ASSERT_TRUE(WriteOwnPublicKey(own));
    // The public value 2 needs one byte; the comparison fails unless it is padded to the full
    // length.
    EXPECT_EQ(ToHex(own.PublicKey), ToHex(SmallValue(2)));

    // With private value 1 the secret is 0x37 to the power 1, again 0x37, so trimmed leading zeros
    // would show.
    const PublicValue peer = SmallValue(0x37);
    ASSERT_TRUE(ComputeDhSecret(own, peer));
    EXPECT_EQ(ToHex(own.DhSecret), ToHex(peer));
}

TEST(DhKey, BothSidesAgreeOnTheSecret) {
    ScKeyState a;
    ScKeyState b;
    ASSERT_TRUE(GenerateDhKeyPair(a));
    ASSERT_TRUE(GenerateDhKeyPair(b));
    // Both public keys must be written before either secret is computed, because each side reads
    // the other's PublicKey field.
    ASSERT_TRUE(WriteOwnPublicKey(a));
    ASSERT_TRUE(WriteOwnPublicKey(b));
    ASSERT_TRUE(ComputeDhSecret(a, std::span<const BYTE, SC_PUBLIC_KEY_LEN>(b.PublicKey)));
    ASSERT_TRUE(ComputeDhSecret(b, std::span<const BYTE, SC_PUBLIC_KEY_LEN>(a.PublicKey)));
    EXPECT_EQ(ToHex(a.DhSecret), ToHex(b.DhSecret));
}

// The values 0, 1 and p-1 would pin the secret to 0, 1, or one of 1 and p-1, whatever the private
// value is. The rows stand on both sides of each limit.
TEST(DhKey, PeerValuesOutsideTwoToPrimeMinusTwoAreRefused) {
    const PublicValue p = Prime();
    struct Row {
        const char* name;
        PublicValue value;
        bool taken;
    } rows[] = {
        {"0", SmallValue(0), false},
        {"1", SmallValue(1), false},
        {"2", SmallValue(2), true},
        {"p-2", Minus(p, 2), true},
        {"p-1", Minus(p, 1), false},
        {"p", p, false},
        {"all ones",
         [] {
             PublicValue v;
             v.fill(0xFF);
             return v;
         }(),
         false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsValidDhPublicValue(row.value), row.taken) << row.name;
        // A fresh state for each row, so the zero check below cannot see a secret left by an
        // earlier row.
        ScKeyState own;
        ASSERT_TRUE(GenerateDhKeyPair(own));
        EXPECT_EQ(ComputeDhSecret(own, row.value), row.taken) << row.name;
        if (!row.taken) {
            EXPECT_EQ(ToHex(own.DhSecret), ToHex(SmallValue(0))) << row.name;
        }
    }
}

TEST(DhKey, NoAgreementWithoutAKeyPair) {
    ScKeyState own;
    EXPECT_FALSE(WriteOwnPublicKey(own));
    // The value 5 lies within the accepted range, so the refusal comes from the absent key pair.
    EXPECT_FALSE(ComputeDhSecret(own, SmallValue(5)));
}

}  // namespace
