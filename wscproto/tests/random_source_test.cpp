// What depends on the random source: the IV of the settings cipher (checked against the
// SP 800-38A vector with a chosen IV) and every builder that draws, which fails without it.
#include "aes_vector.h"
#include "exchange_fixture.h"
#include "scripted_random.h"
#include "settings_cipher.h"

#include <gtest/gtest.h>

namespace {

class RandomSourceTest : public ExchangeTest {
protected:
    ~RandomSourceTest() override { FailRandomAfter(-1); }
};

TEST(SettingsCipherVector, EncryptsTheSp800_38aVectorWithItsIv) {
    ScKeyState own;
    const ScBytes key = Hex(kSp800_38aCbcAes128.key);
    std::copy(key.begin(), key.end(), own.KeyWrapKey.bytes);
    own.HasKeys = true;
    ScriptRandom(Hex(kSp800_38aCbcAes128.iv));
    ScBytes cipher;
    ASSERT_TRUE(EncryptMsg(nullptr, own, Hex(Joined(kSp800_38aCbcAes128.plain)), cipher));
    EXPECT_EQ(ToHex(own.Iv), kSp800_38aCbcAes128.iv);
    // The four vector blocks, then the block of PKCS#7 padding.
    ASSERT_EQ(cipher.size(), 80u);
    EXPECT_EQ(ToHex(ByteSpan(cipher).first(64)), Joined(kSp800_38aCbcAes128.cipher));
    ScBytes plain;
    ASSERT_TRUE(DecryptMsg(nullptr, own, cipher, std::span<const BYTE, 16>(own.Iv), plain));
    EXPECT_EQ(ToHex(plain), Joined(kSp800_38aCbcAes128.plain));
}

TEST_F(RandomSourceTest, NoExchangeStartsWithoutRandomBytes) {
    ScKeyState own;
    ScKeyState peer;
    FailRandomAfter(0);
    EXPECT_FALSE(StartKeyExchange(own, peer));
    EXPECT_FALSE(own.DhKeyPair);
}

TEST_F(RandomSourceTest, BuildersThatDrawFailWithoutRandomBytes) {
    // M3 and M4 draw two secret nonces, M4 to M8 an IV each: any failed draw fails the builder.
    struct Row {
        DWORD type;
        int successfulDraws;
    } rows[] = {{ScMsg_M3, 0}, {ScMsg_M3, 1}, {ScMsg_M4, 0}, {ScMsg_M4, 2},
                {ScMsg_M5, 0}, {ScMsg_M6, 0}, {ScMsg_M7, 0}, {ScMsg_M8, 0}};
    for (const Row& row : rows) {
        Restart();
        ASSERT_EQ(RunUntil(row.type - (row.type == ScMsg_M3 ? 2 : 1)), S_OK) << tracer.All();
        FailRandomAfter(row.successfulDraws);
        using Builder = HRESULT (CScProtocol::*)(const ScDeviceInfo&, ScKeyState&,
                                                 const ScKeyState&, CScMessagePtr&);
        const Builder builders[] = {&CScProtocol::CreateMessageM3, &CScProtocol::CreateMessageM4,
                                    &CScProtocol::CreateMessageM5, &CScProtocol::CreateMessageM6,
                                    &CScProtocol::CreateMessageM7, &CScProtocol::CreateMessageM8};
        ScParty& sender = Sender(row.type);
        CScMessagePtr out;
        EXPECT_EQ((sender.protocol.*builders[row.type - ScMsg_M3])(sender.device, sender.own,
                                                                   sender.peer, out),
                  E_FAIL)
            << row.type << " after " << row.successfulDraws;
        EXPECT_FALSE(out);
        FailRandomAfter(-1);
    }
}

}  // namespace
