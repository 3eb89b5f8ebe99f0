// AES-128-CBC of the Encrypted Settings, key derivation and device-password halves.
#include "settings_cipher.h"
#include "aes_vector.h"
#include "hmac_sha256.h"
#include "sc_keys.h"
#include "sc_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

void SetKeys(ScKeyState& own, const ScBytes& keyWrapKey) {
    std::copy(keyWrapKey.begin(), keyWrapKey.end(), own.KeyWrapKey.bytes);
    std::fill(std::begin(own.AuthKey.bytes), std::end(own.AuthKey.bytes), 0x42);
    own.HasKeys = true;
}

TEST(SettingsCipher, DecryptsTheSp800_38aVector) {
    // The vector has no padding, so the last block fails the padding check: the first three
    // blocks come out, as for any bad final block.
    ScKeyState own;
    SetKeys(own, Hex(kSp800_38aCbcAes128.key));
    CRecordingTracer tracer;
    ScBytes plain;
    const ScBytes iv = Hex(kSp800_38aCbcAes128.iv);
    EXPECT_FALSE(DecryptMsg(&tracer, own, Hex(Joined(kSp800_38aCbcAes128.cipher)),
                            std::span<const BYTE, 16>(iv.data(), 16), plain));
    EXPECT_EQ(ToHex(plain), Joined(kSp800_38aCbcAes128.plain, 3));
    EXPECT_TRUE(tracer.Has("1: DecryptMsg::EVP_DecryptFinal() failed\n")) << tracer.All();
}

TEST(SettingsCipher, CiphertextLengthsAndFreshIvs) {
    ScKeyState own;
    SetKeys(own, ScBytes(16, 0x11));
    struct Row {
        size_t plain;
        size_t cipher;
    } rows[] = {{0, 16}, {15, 16}, {16, 32}, {1016, 1024}, {1024, 1040}};
    ScBytes lastIv;
    for (const Row& row : rows) {
        const ScBytes plain(row.plain, 0xA5);
        ScBytes cipher;
        ASSERT_TRUE(EncryptMsg(nullptr, own, plain, cipher));
        EXPECT_EQ(cipher.size(), row.cipher) << row.plain;
        const ScBytes iv(own.Iv, own.Iv + 16);
        EXPECT_NE(ToHex(iv), ToHex(lastIv));
        lastIv = iv;
        ScBytes back;
        ASSERT_TRUE(DecryptMsg(nullptr, own, cipher, std::span<const BYTE, 16>(own.Iv), back));
        EXPECT_EQ(ToHex(back), ToHex(plain));
    }
}

TEST(SettingsCipher, WrongKeyLeavesAllBlocksButTheLast) {
    // A fixed ciphertext and IV (the SP 800-38A vector's) under another key: the last block's
    // padding is wrong, so all blocks but the last come out. (A fresh IV would make the wrong
    // key's last block look padded about once in 256 runs.)
    ScKeyState receiver;
    SetKeys(receiver, ScBytes(16, 0x22));
    const ScBytes iv = Hex(kSp800_38aCbcAes128.iv);
    CRecordingTracer tracer;
    ScBytes plain;
    EXPECT_FALSE(DecryptMsg(&tracer, receiver, Hex(Joined(kSp800_38aCbcAes128.cipher)),
                            std::span<const BYTE, 16>(iv.data(), 16), plain));
    EXPECT_EQ(plain.size(), 48u);
    EXPECT_TRUE(tracer.Has("1: DecryptMsg::EVP_DecryptFinal() failed\n")) << tracer.All();
}

TEST(SettingsCipher, SettingsRoundTripAndMalformedValues) {
    ScKeyState own;
    SetKeys(own, ScBytes(16, 0x33));
    const ScBytes settings = Hex("1016 0010 000102030405060708090A0B0C0D0E0F");
    CScMessagePtr message = CScMessage::Create(ScMsg_Scratch, settings);
    ASSERT_TRUE(message->EncryptSettings(nullptr, own));
    EXPECT_EQ(ToHex(message->Body().first(16)), ToHex(own.Iv));
    EXPECT_EQ(message->Body().size(), 16u + 32u);
    ASSERT_TRUE(message->DecryptSettings(nullptr, own));
    EXPECT_EQ(ToHex(message->Body()), ToHex(settings));

    // An IV plus whole blocks, at least one, or nothing is decrypted.
    for (size_t length : {0, 15, 16, 17, 31, 33}) {
        CScMessagePtr bad = CScMessage::Create(ScMsg_Scratch, ScBytes(length, 0x44));
        EXPECT_FALSE(bad->DecryptSettings(nullptr, own)) << length;
        EXPECT_TRUE(bad->Body().empty()) << length;
    }

    ScKeyState noKeys;
    CScMessagePtr unkeyed = CScMessage::Create(ScMsg_Scratch, settings);
    EXPECT_FALSE(unkeyed->EncryptSettings(nullptr, noKeys));
    EXPECT_EQ(ToHex(unkeyed->Body()), ToHex(settings));
}

TEST(KeyDerivation, BothSidesDeriveTheSameKeys) {
    ScKeyState enrollee;
    ScKeyState registrar;
    ScKeyState enrolleeView;   // the enrollee as the registrar sees it
    ScKeyState registrarView;  // the registrar as the enrollee sees it
    const ScBytes secret(SC_PUBLIC_KEY_LEN, 0x7C);
    std::copy(secret.begin(), secret.end(), enrollee.DhSecret.bytes);
    std::copy(secret.begin(), secret.end(), registrar.DhSecret.bytes);
    std::fill(std::begin(enrollee.Nonce.bytes), std::end(enrollee.Nonce.bytes), 0x01);
    std::fill(std::begin(registrar.Nonce.bytes), std::end(registrar.Nonce.bytes), 0x02);
    enrolleeView.Nonce = enrollee.Nonce;
    registrarView.Nonce = registrar.Nonce;
    const BYTE mac[6] = {2, 0, 0, 0, 0, 1};
    ASSERT_TRUE(DeriveKeys(enrollee, registrarView, mac, true));
    ASSERT_TRUE(DeriveKeys(registrar, enrolleeView, mac, false));
    EXPECT_EQ(ToHex(enrollee.AuthKey), ToHex(registrar.AuthKey));
    EXPECT_EQ(ToHex(enrollee.KeyWrapKey), ToHex(registrar.KeyWrapKey));
    EXPECT_EQ(ToHex(enrollee.Kdk), ToHex(registrar.Kdk));

    // Swapped nonces give other keys.
    ScKeyState swapped;
    std::copy(secret.begin(), secret.end(), swapped.DhSecret.bytes);
    swapped.Nonce = registrar.Nonce;
    ASSERT_TRUE(DeriveKeys(swapped, enrolleeView, mac, true));
    EXPECT_NE(ToHex(swapped.AuthKey), ToHex(enrollee.AuthKey));
}

TEST(KeyDerivation, DevicePasswordHalves) {
    struct Row {
        const char* password;
        const char* first;
        const char* second;
    } rows[] = {{"12345670", "1234", "5670"},
                {"1234567", "1234", "567"},
                {"00000000", "0000", "0000"},
                {"", "", ""}};
    for (const Row& row : rows) {
        ScKeyState own;
        SetKeys(own, ScBytes(16, 0));
        ASSERT_TRUE(ComputePsks(own, Span(row.password)));
        BYTE psk1[32];
        BYTE psk2[32];
        ASSERT_TRUE(HmacSha256(own.AuthKey, {Span(row.first)}, psk1));
        ASSERT_TRUE(HmacSha256(own.AuthKey, {Span(row.second)}, psk2));
        EXPECT_EQ(ToHex(own.Psk1), ToHex(psk1)) << row.password;
        EXPECT_EQ(ToHex(own.Psk2), ToHex(psk2)) << row.password;
    }
}

}  // namespace
