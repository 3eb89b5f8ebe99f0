// The enrollee's and the registrar's builders and validators talking M1 to M8 in-process.
#include "exchange_fixture.h"
#include "sc_keys.h"

#include <gtest/gtest.h>

namespace {

// The first credential already has an address and arrives unchanged. The second gains a 10-byte
// attribute, so its length grows from 0x0D to 0x17.
TEST_F(ExchangeTest, RightPinHandsTheCredentialsToTheEnrollee) {
    ASSERT_EQ(RunUntil(ScMsg_M8), S_OK) << tracer.All();
    // Both Credential attributes, whole and back to back, the second with the enrollee's
    // address; the vendor attribute between them is not.
    EXPECT_EQ(ToHex(enrollee.device.Credentials),
              ToHex(Hex(std::string(kCredentialOne) + kCredentialTwoSent)));
    // The keys are never sent: each side derives them itself, so equal values show that both used
    // the same inputs.
    EXPECT_EQ(ToHex(enrollee.own.AuthKey), ToHex(registrar.own.AuthKey));
    EXPECT_EQ(ToHex(enrollee.own.KeyWrapKey), ToHex(registrar.own.KeyWrapKey));
    // Each side must have recorded both what it sent and what it received. M2D lies within this
    // number range but took no part, and M8 has no slot.
    for (DWORD type = ScMsg_M1; type <= ScMsg_M7; ++type) {
        if (type != ScMsg_M2D) {
            EXPECT_EQ(enrollee.own.ChainSlot(type)->get()->Body().size(),
                      registrar.own.ChainSlot(type)->get()->Body().size())
                << type;
        }
    }
}

TEST_F(ExchangeTest, WrongFirstHalfFailsM4WithTheDevicePasswordResult) {
    // The PIN is proved in halves of four digits: 1234 against 1235 differs, 5670 is the same. M4
    // is the first message that reveals a registrar secret nonce, so nothing can show the
    // difference before it.
    SetPasswords("12345670", "12355670");
    EXPECT_EQ(RunUntil(ScMsg_M4), SC_E_DEVICE_PASSWORD);
    EXPECT_TRUE(tracer.Has("1: ValidateMessageM4() : Other end does not have Device password!!!"))
        << tracer.All();
    // A refused M4 must not enter the chain, or the enrollee could go on to build M5 from it.
    EXPECT_FALSE(enrollee.own.ChainSlot(ScMsg_M4)->get());
}

TEST_F(ExchangeTest, WrongSecondHalfFailsM6WithTheDevicePasswordResult) {
    // The first halves agree, so M4 and M5 pass. 5670 against 5671 shows only when M6 reveals the
    // registrar's second secret nonce.
    SetPasswords("12345670", "12345671");
    EXPECT_EQ(RunUntil(ScMsg_M6), SC_E_DEVICE_PASSWORD);
    EXPECT_TRUE(tracer.Has("1: ValidateMessageM6() : Other end does not have Device password!!!"))
        << tracer.All();
}

TEST_F(ExchangeTest, RegistrarDetectsAWrongEnrolleePinAtM5) {
    // The registrar's first half differs, but the enrollee is made to go on: its M5 then fails.
    SetPasswords("12345670", "12355670");
    ASSERT_EQ(RunUntil(ScMsg_M3), S_OK);
    // The registrar builds M4 without complaint, since M3 brought it only hashes that it cannot
    // check yet.
    CScMessagePtr m4 = Build(ScMsg_M4);
    EXPECT_EQ(Validate(ScMsg_M4, *m4), SC_E_DEVICE_PASSWORD);
    *enrollee.own.ChainSlot(ScMsg_M4) = m4;
    // Building M5 needs M4 in the enrollee's chain. The refusal left that slot empty, so the
    // message was put there by hand.
    CScMessagePtr m5 = Build(ScMsg_M5);
    // M5 reveals the enrollee's first secret nonce. With it the registrar recomputes the hash from
    // M3 using its own half, 1235, and finds a difference.
    EXPECT_EQ(Validate(ScMsg_M5, *m5), SC_E_DEVICE_PASSWORD);
}

TEST_F(ExchangeTest, TamperedAuthenticatorIsRefused) {
    // M1 is left out because it has no Authenticator: no keys exist when it is sent.
    for (DWORD type : {ScMsg_M2, ScMsg_M3, ScMsg_M4, ScMsg_M5, ScMsg_M6, ScMsg_M7, ScMsg_M8}) {
        Restart();
        // Stops at the predecessor of the message under test. For M3 that is two types back,
        // because M2D comes between.
        ASSERT_EQ(RunUntil(type - (type == ScMsg_M3 ? 2 : 1)), S_OK) << type;
        CScMessagePtr message = Build(type);
        ScBytes body(message->Body().begin(), message->Body().end());
        // The Authenticator is the last attribute, so this flips a bit of its value and leaves all
        // lengths and the other attributes intact.
        body.back() ^= 0x01;
        CScMessagePtr tampered = CScMessage::Create(type, body);
        // Cleared so that the line looked for below can only come from this validation.
        tracer.Clear();
        EXPECT_EQ(Validate(type, *tampered), E_FAIL) << type;
        // M2D shifts the numbers after M2: ScMsg_M3 is 7 and gives 3, ScMsg_M8 is 12 and gives 8.
        // M2 comes before the shift and is named separately.
        const std::string name = "M" + std::to_string(type == ScMsg_M2 ? 2 : type - 4);
        EXPECT_TRUE(tracer.Has("1: ValidateMessage" + name +
                               "() : Enrollee and Registrar AUTHENTICATORS are not matching"))
            << tracer.All();
    }
}

TEST_F(ExchangeTest, AuthenticatorThatIsNotTheLastAttributeIsRefused) {
    ASSERT_EQ(RunUntil(ScMsg_M1), S_OK);
    CScMessagePtr m2 = Build(ScMsg_M2);
    ScBytes body(m2->Body().begin(), m2->Body().end());
    // A well-formed attribute of six bytes. The Authenticator's own value is untouched, so its
    // position is what causes the refusal, and the trace reports a mismatch and not a missing
    // attribute.
    const ScBytes tail = Hex("1049 0002 0000");
    body.insert(body.end(), tail.begin(), tail.end());
    CScMessagePtr moved = CScMessage::Create(ScMsg_M2, body);
    EXPECT_EQ(Validate(ScMsg_M2, *moved), E_FAIL);
    EXPECT_TRUE(tracer.Has(
        "1: ValidateMessageM2() : Enrollee and Registrar AUTHENTICATORS are not matching"));
}

TEST_F(ExchangeTest, TamperedKeyWrapAuthenticatorIsRefused) {
    ASSERT_EQ(RunUntil(ScMsg_M4), S_OK);
    CScMessagePtr m5 = Build(ScMsg_M5);
    // The Key Wrap Authenticator ends the plaintext, so the last byte is part of its value. Reseal
    // gives the message a valid outer Authenticator, and ResignSettings is left out on purpose, so
    // that only the inner check can fail.
    CScMessagePtr tampered = Reseal(*m5, [](ScBytes& plain) { plain.back() ^= 0x80; });
    tracer.Clear();
    // Reseal makes the message from its body alone, so the plaintext compared at the end comes
    // from this call, although it fails.
    EXPECT_EQ(Validate(ScMsg_M5, *tampered), E_FAIL);
    EXPECT_TRUE(tracer.Has("1: ValidateMessageM5() : HMAC validation of Decrypted data failed"))
        << tracer.All();
    // The report still shows what was decrypted.
    EXPECT_EQ(ToHex(tampered->PlainSettings()).size(), ToHex(m5->PlainSettings()).size());
}

TEST_F(ExchangeTest, ResealedMessageWithoutChangesIsAccepted) {
    // The fixture's re-sealing is sound, so the refusals below come from the changes alone.
    ASSERT_EQ(RunUntil(ScMsg_M4), S_OK);
    CScMessagePtr m5 = Build(ScMsg_M5);
    // An empty function still counts as a change, so the settings are decoded, encrypted again and
    // put back; a null one would skip that step and prove less. The temporary message lives until
    // the end of the full expression.
    EXPECT_EQ(Validate(ScMsg_M5, *Reseal(*m5, [](ScBytes&) {})), S_OK) << tracer.All();
}

// Malformed attributes of a validly authenticated M5 (the settings re-encrypted and signed).
TEST_F(ExchangeTest, MalformedSettingsAttributesAreRefusedBeforeUse) {
    // A null change leaves that layer alone. The expected text tells which check refused the
    // message, as the result is E_FAIL in every row.
    struct Row {
        const char* name;
        Change plain;
        Change body;
        std::string text;
    };
    // The returned function keeps only the pointer, which is enough because the arguments are
    // string literals. It does not sign again, since the attribute itself is what is being
    // spoiled.
    const auto setKwa = [](const char* hex) {
        return [hex](ScBytes& plain) {
            const ScBytes value = Hex(hex);
            ReplaceTlv(plain, KrlAttr_KeyWrapAuthenticator, &value);
        };
    };
    const std::vector<Row> rows = {
        {"empty Key Wrap Authenticator", setKwa(""), nullptr,
         "2: ValidateMessageM5() : KWA is not present in decrypted message"},
        {"short Key Wrap Authenticator", setKwa("01020304"), nullptr,
         "2: ValidateMessageM5() : KWA is not present in decrypted message"},
        {"no Key Wrap Authenticator",
         [](ScBytes& plain) { ReplaceTlv(plain, KrlAttr_KeyWrapAuthenticator, nullptr); }, nullptr,
         "2: ValidateMessageM5() : KWA is not present in decrypted message"},
        {"short secret nonce",
         [this](ScBytes& plain) {
             // Half the 16 bytes of a secret nonce. The settings are signed again afterwards, so
             // the Key Wrap Authenticator matches and the nonce's width is the only thing left to
             // refuse.
             const ScBytes value(8, 0x11);
             ReplaceTlv(plain, KrlAttr_E_SNonce1, &value);
             ResignSettings(plain, ScMsg_M5);
         },
         nullptr,
         "2: ValidateMessageM5() : Enrollee Secret Nonce 1 is not present in this message"},
        {"settings of an IV only", nullptr,
         [](ScBytes& body) {
             // Usable settings are a 16-byte IV and at least one whole 16-byte block, so 32 bytes
             // is the least. This value has no block; the ones of 24 and 40 bytes below end in
             // half a block. All count as missing.
             const ScBytes value(16, 0x22);
             ReplaceTlv(body, KrlAttr_EncryptedSettings, &value);
         },
         "2: ValidateMessageM5() : Encrypted Setting is not present in this message"},
        {"settings of an IV and half a block", nullptr,
         [](ScBytes& body) {
             const ScBytes value(24, 0x22);
             ReplaceTlv(body, KrlAttr_EncryptedSettings, &value);
         },
         "2: ValidateMessageM5() : Encrypted Setting is not present in this message"},
        {"settings of an IV and a block and a half", nullptr,
         [](ScBytes& body) {
             const ScBytes value(40, 0x22);
             ReplaceTlv(body, KrlAttr_EncryptedSettings, &value);
         },
         "2: ValidateMessageM5() : Encrypted Setting is not present in this message"},
        {"no settings", nullptr,
         [](ScBytes& body) { ReplaceTlv(body, KrlAttr_EncryptedSettings, nullptr); },
         "2: ValidateMessageM5() : Encrypted Setting is not present in this message"},
    };
    ASSERT_EQ(RunUntil(ScMsg_M4), S_OK);
    CScMessagePtr m5 = Build(ScMsg_M5);
    for (const Row& row : rows) {
        // Every row starts from the same good M5, and the exchange is not restarted. This relies
        // on a refused M5 leaving the registrar ready to judge another one.
        CScMessagePtr bad = Reseal(*m5, row.plain, row.body);
        tracer.Clear();
        EXPECT_EQ(Validate(ScMsg_M5, *bad), E_FAIL) << row.name;
        EXPECT_TRUE(tracer.Has(row.text)) << row.name << "\n" << tracer.All();
    }
}

TEST_F(ExchangeTest, AttributesOfTheWrongWidthCountAsMissing) {
    // Behind an Authenticator check (M3, M4) the message is re-sealed, so the width alone counts.
    struct Row {
        DWORD type;
        WORD attribute;
        size_t width;
        std::string text;
    };
    // The widths must match exactly: 192 bytes for a public key, tried from both sides with 191
    // and 193, then 16 for a nonce, 6 for a MAC address, 32 for a hash and 8 for an Authenticator.
    const std::vector<Row> rows = {
        {ScMsg_M1, KrlAttr_PublicKey, 191,
         "2: ValidateMessageM1() : Public key is not present in this message"},
        {ScMsg_M1, KrlAttr_PublicKey, 193,
         "2: ValidateMessageM1() : Public key is not present in this message"},
        {ScMsg_M1, KrlAttr_EnrolleeNonce, 15,
         "2: ValidateMessageM1() : Enrollee Nonce is not present in this message"},
        {ScMsg_M1, KrlAttr_MACAddress, 0,
         "2: ValidateMessageM1() : Enrollee MAC is not present in this message"},
        {ScMsg_M2, KrlAttr_RegistrarNonce, 8,
         "2: ValidateMessageM2() : Registrar Nonce is not present in this message"},
        {ScMsg_M2, KrlAttr_Authenticator, 4,
         "2: ValidateMessageM2() : Registrar Authenticator is not present in this message"},
        {ScMsg_M3, KrlAttr_E_Hash1, 31,
         "2: ValidateMessageM3() : Enrollee Hash1 is not present in this message"},
        {ScMsg_M3, KrlAttr_Authenticator, 0,
         "2: ValidateMessageM3() : Enrollee Authenticator is not present in this message"},
        {ScMsg_M4, KrlAttr_R_Hash2, 16,
         "2: ValidateMessageM4() : Registrar Hash2 is not present in this message"},
    };
    for (const Row& row : rows) {
        Restart();
        // For M1 the limit lies below the first message, so nothing runs and the result is S_OK.
        ASSERT_EQ(RunUntil(row.type - (row.type == ScMsg_M3 ? 2 : 1)), S_OK);
        CScMessagePtr message = Build(row.type);
        const ScBytes value(row.width, 0x02);
        const auto change = [&](ScBytes& body) {
            ReplaceTlv(body, row.attribute, &value);
        };
        CScMessagePtr bad;
        // Reseal would append a fresh Authenticator and so undo a change to that attribute; those
        // rows alter the finished body. M1 has none to renew. M2 keeps its outdated one, which
        // does not matter because the missing nonce is reported first.
        if (row.type >= ScMsg_M3 && row.attribute != KrlAttr_Authenticator) {
            bad = Reseal(*message, nullptr, change);
        } else {
            ScBytes body(message->Body().begin(), message->Body().end());
            change(body);
            bad = CScMessage::Create(row.type, body);
        }
        tracer.Clear();
        EXPECT_EQ(Validate(row.type, *bad), E_FAIL) << row.text;
        EXPECT_TRUE(tracer.Has(row.text)) << row.text << "\n" << tracer.All();
    }
}

// The attribute is present and has the right width, so the result is the separate
// SC_E_PEER_PUBLIC_KEY and not the E_FAIL of a missing one.
TEST_F(ExchangeTest, PeerPublicValuesOutsideTheGroupEndTheExchange) {
    for (const char* last : {"00", "01"}) {
        Restart();
        CScMessagePtr m1 = Build(ScMsg_M1);
        ScBytes body(m1->Body().begin(), m1->Body().end());
        ScBytes value(SC_PUBLIC_KEY_LEN, 0);
        // The number is stored high byte first, so this makes the whole value 0 or 1. With either,
        // the shared secret would be known without any private key.
        value.back() = Hex(last)[0];
        ReplaceTlv(body, KrlAttr_PublicKey, &value);
        CScMessagePtr bad = CScMessage::Create(ScMsg_M1, body);
        EXPECT_EQ(Validate(ScMsg_M1, *bad), SC_E_PEER_PUBLIC_KEY);
        EXPECT_TRUE(tracer.Has("1: ValidateMessageM1() : Public key is not valid"));
        // Nothing can be built on it: the registrar has no peer value to agree on.
        CScMessagePtr m2;
        EXPECT_EQ(
            registrar.protocol.CreateMessageM2(registrar.device, registrar.own, registrar.peer, m2),
            E_FAIL);
        EXPECT_FALSE(m2);
        EXPECT_FALSE(registrar.own.HasKeys);
    }

    Restart();
    ASSERT_EQ(RunUntil(ScMsg_M1), S_OK);
    CScMessagePtr m2 = Build(ScMsg_M2);
    ScBytes body(m2->Body().begin(), m2->Body().end());
    // 192 bytes of FF are 2^1536 - 1, which is above the 1536-bit prime. This covers the upper end
    // of the range.
    const ScBytes ones(SC_PUBLIC_KEY_LEN, 0xFF);
    ReplaceTlv(body, KrlAttr_PublicKey, &ones);
    CScMessagePtr bad = CScMessage::Create(ScMsg_M2, body);
    // The Authenticator no longer fits the changed body, yet the key is what gets reported: it has
    // to be judged first, since the key for checking the Authenticator is derived from it.
    EXPECT_EQ(Validate(ScMsg_M2, *bad), SC_E_PEER_PUBLIC_KEY);
    EXPECT_TRUE(tracer.Has("1: ValidateMessageM2() : Public key is not valid"));
    EXPECT_FALSE(enrollee.own.HasKeys);
    CScMessagePtr m3;
    EXPECT_EQ(enrollee.protocol.CreateMessageM3(enrollee.device, enrollee.own, enrollee.peer, m3),
              E_FAIL);
    EXPECT_FALSE(m3);
}

TEST_F(ExchangeTest, BuildersFailWithoutKeysOrPreviousMessage) {
    // Nothing received yet: no keys, no chain.
    using Builder = HRESULT (CScProtocol::*)(const ScDeviceInfo&, ScKeyState&, const ScKeyState&,
                                             CScMessagePtr&);
    const std::pair<Builder, const char*> enrolleeBuilders[] = {
        {&CScProtocol::CreateMessageM3, "1: CreateMessageM3() failed"},
        {&CScProtocol::CreateMessageM5, "1: CreateMessageM5() failed"},
        {&CScProtocol::CreateMessageM7, "1: CreateMessageM7() failed"},
    };
    for (const auto& [builder, text] : enrolleeBuilders) {
        // Starts as a real message, so that the check below proves a failing builder clears the
        // result and does not leave the old one there.
        CScMessagePtr out = CScMessage::Create(ScMsg_Scratch);
        EXPECT_EQ((enrollee.protocol.*builder)(enrollee.device, enrollee.own, enrollee.peer, out),
                  E_FAIL)
            << text;
        EXPECT_FALSE(out);
        EXPECT_TRUE(tracer.Has(text)) << tracer.All();
    }
    CScMessagePtr out;
    EXPECT_EQ(
        registrar.protocol.CreateMessageM2(registrar.device, registrar.own, registrar.peer, out),
        E_FAIL);
    EXPECT_EQ(
        registrar.protocol.CreateMessageM4(registrar.device, registrar.own, registrar.peer, out),
        E_FAIL);
    EXPECT_EQ(
        registrar.protocol.CreateMessageM8(registrar.device, registrar.own, registrar.peer, out),
        E_FAIL);

    // M5 needs M4 in the chain even with keys in place.
    ASSERT_EQ(RunUntil(ScMsg_M3), S_OK);
    // The enrollee has had its keys since M2, so the missing M4 is the only obstacle left.
    EXPECT_EQ(enrollee.protocol.CreateMessageM5(enrollee.device, enrollee.own, enrollee.peer, out),
              E_FAIL);
    // No key pair: no M1.
    ScKeyState fresh;
    // This key state never went through StartKeyExchange, which is what creates the key pair.
    EXPECT_EQ(enrollee.protocol.CreateMessageM1(enrollee.device, fresh, enrollee.peer, out),
              E_FAIL);
}

TEST_F(ExchangeTest, M8WithoutCredentialsIsNeitherSentNorAccepted) {
    ASSERT_EQ(RunUntil(ScMsg_M7), S_OK);
    // Cleared only after M7, so the rest of the exchange is in order and the builder of M8 alone
    // has to notice.
    registrar.device.Credentials.clear();
    CScMessagePtr m8;
    EXPECT_EQ(
        registrar.protocol.CreateMessageM8(registrar.device, registrar.own, registrar.peer, m8),
        E_FAIL);
    EXPECT_FALSE(m8);
    EXPECT_TRUE(tracer.Has("1: CreateMessageM8() : No credentials set"));

    // Settings without any Credential attribute, or no settings at all.
    registrar.device.Credentials = Hex(kVendorAttribute);
    // The vendor attribute makes the credentials non-empty, which satisfies the builder. The
    // validator looks for Credential attributes and finds none.
    m8 = Build(ScMsg_M8);
    // A marker value: it must still be there afterwards, showing that a refused M8 does not touch
    // the credentials the enrollee already has.
    enrollee.device.Credentials = Hex("AABB");
    EXPECT_EQ(Validate(ScMsg_M8, *m8), E_FAIL);
    EXPECT_TRUE(
        tracer.Has("2: ValidateMessageM8() : Credential is not present in decrypted message"))
        << tracer.All();
    EXPECT_EQ(ToHex(enrollee.device.Credentials), "AABB");

    // The attribute stays, with length 0, and the message is signed again, so that the empty value
    // is what gets refused.
    CScMessagePtr empty = Reseal(*m8, nullptr, [](ScBytes& body) {
        const ScBytes none;
        ReplaceTlv(body, KrlAttr_EncryptedSettings, &none);
    });
    EXPECT_EQ(Validate(ScMsg_M8, *empty), E_FAIL);
    EXPECT_TRUE(
        tracer.Has("2: ValidateMessageM8() : Encrypted Setting is not present in this message"));
}

TEST_F(ExchangeTest, ExtensionsAppearWhereTheyBelong) {
    // Both extensions have 7 bytes and differ in the last one, so that one in the wrong place is
    // recognised.
    const ScBytes plainExtension = Hex("1049 0003 000001");
    const ScBytes encryptedExtension = Hex("1049 0003 000002");
    *registrar.device.ExtensionBuffer(ScMsg_M4, false) = plainExtension;
    *registrar.device.ExtensionBuffer(ScMsg_M4, true) = encryptedExtension;
    ASSERT_EQ(RunUntil(ScMsg_M3), S_OK);
    CScMessagePtr m4 = Build(ScMsg_M4);
    ASSERT_EQ(Validate(ScMsg_M4, *m4), S_OK) << tracer.All();

    // Plain: between the settings and the Authenticator. Encrypted: between R-SNonce1 and the KWA.
    const ByteSpan body = m4->Body();
    // Counted from the end: 12 bytes of Authenticator, and the 7 of the extension directly before
    // them.
    EXPECT_EQ(ToHex(body.subspan(body.size() - 12 - plainExtension.size(), plainExtension.size())),
              ToHex(plainExtension));
    const ScBytes& plain = m4->PlainSettings();
    // 4 + 16 bytes of secret nonce, 7 of extension and 12 of Key Wrap Authenticator make 39.
    ASSERT_EQ(plain.size(), 20u + encryptedExtension.size() + 12u);
    EXPECT_EQ(ToHex(ByteSpan(plain).subspan(20, encryptedExtension.size())),
              ToHex(encryptedExtension));
    EXPECT_EQ(ToHex(body).find(ToHex(encryptedExtension)), std::string::npos);

    // The report shows the plaintext in place of the ciphertext, in the body's order.
    ScBytes shown;
    m4->GetBodyWithPlainSettings(shown);
    // The type of the Encrypted Settings with the length of the plaintext, 39 = 0x27, in place of
    // that of the ciphertext. The high byte can be 0 because the plaintext is this short.
    const BYTE header[4] = {0x10, 0x18, 0x00, static_cast<BYTE>(plain.size())};
    EXPECT_NE(ToHex(shown).find(ToHex(header) + ToHex(plain)), std::string::npos);
}

TEST_F(ExchangeTest, ConfiguredAccessPointSettingsFromM7BecomeTheCredentials) {
    struct Row {
        // The credentials are replaced only if the registrar is set to configure an access point
        // and the enrollee reports state 2; each other row lacks one of the two.
        bool configureAp;
        BYTE apState;  // Simple Config State sent in M1
        bool replaced;
    } rows[] = {{true, 2, true}, {true, 1, false}, {false, 2, false}};
    for (const Row& row : rows) {
        Restart();
        registrar.device.ConfigureAp = row.configureAp;
        // Set after Restart, which resets the key state, and before M1, which carries the value to
        // the registrar.
        enrollee.own.SimpleConfigState = row.apState;
        const ScBytes before = registrar.device.Credentials;
        ASSERT_EQ(RunUntil(ScMsg_M6), S_OK);
        CScMessagePtr m7 = Build(ScMsg_M7);
        ASSERT_EQ(Validate(ScMsg_M7, *m7), S_OK) << tracer.All();
        // What is taken over is the whole decrypted content of M7, with its nonce and Key Wrap
        // Authenticator, and not a selection of attributes.
        EXPECT_EQ(ToHex(registrar.device.Credentials),
                  ToHex(row.replaced ? m7->PlainSettings() : before))
            << row.configureAp << " " << int(row.apState);
        if (row.configureAp) {
            // The traced number is not the state itself: state 1 is written as 1 and state 2 as 0.
            EXPECT_TRUE(tracer.Has(std::string("5: ValidateMessageM1() : Simple Config AP state=") +
                                   (row.apState == 1 ? "1" : "0")));
        }
    }
}

TEST_F(ExchangeTest, LongAccessPointSettingsCannotOverrunM8) {
    // An access point's M7 settings near the largest value a TLV carries go back into M8 with
    // the Key Wrap Authenticator on top: M8 is refused rather than cut or overrun.
    registrar.device.ConfigureAp = true;
    enrollee.own.SimpleConfigState = 2;
    ASSERT_EQ(RunUntil(ScMsg_M6), S_OK);
    // 20 (E-SNonce2) + 65465 + 12 (KWA) = 65497 bytes encrypt into 65504 (with the IV, 65520);
    // 12 more in M8 need one more block, and the IV and 65520 bytes of ciphertext exceed 65535.
    ScBytes extension = Hex("1049 FFB5");  // one attribute of 65465 bytes in all
    // Fills up the value announced by the header: 0xFFB5 is 65461, and 4 bytes of header make
    // 65465.
    extension.resize(65465, 0x00);
    *enrollee.device.ExtensionBuffer(ScMsg_M7, true) = extension;
    CScMessagePtr m7 = Build(ScMsg_M7);
    ASSERT_EQ(Validate(ScMsg_M7, *m7), S_OK) << tracer.All();
    CScMessagePtr m8;
    // 65497 + 12 = 65509 bytes are padded to 65520, and the IV brings them to 65536, one more than
    // a two-byte length can express.
    EXPECT_EQ(
        registrar.protocol.CreateMessageM8(registrar.device, registrar.own, registrar.peer, m8),
        E_FAIL);
    EXPECT_FALSE(m8);
}

TEST_F(ExchangeTest, SecretsNeverReachTheTrace) {
    // A configured access point's M7 and the M8 credentials are both dumped at level 5.
    SetPasswords("49226874", "49226874");
    registrar.device.ConfigureAp = true;
    enrollee.own.SimpleConfigState = 2;
    // M7 from a configured access point overwrites these. They are put back before M8 so that the
    // network key really passes through the M8 dump.
    const ScBytes credentials = registrar.device.Credentials;
    ASSERT_EQ(RunUntil(ScMsg_M7), S_OK);
    registrar.device.Credentials = credentials;
    CScMessagePtr m8 = Build(ScMsg_M8);
    ASSERT_EQ(Validate(ScMsg_M8, *m8), S_OK);

    const std::string traced = tracer.All();
    // Shows that both dumps were written and masked. Without this, finding no secret in the trace
    // would prove nothing.
    EXPECT_NE(traced.find("ValidateMessageM7() : Decrypted credentials with len="),
              std::string::npos);
    EXPECT_NE(traced.find("ValidateMessageM8() : Decrypted credentials with len="),
              std::string::npos);
    EXPECT_NE(traced.find("** ** **"), std::string::npos);
    EXPECT_EQ(traced.find("49226874"), std::string::npos);
    // No four bytes of a secret in dump form.
    const ScBytes secrets[] = {
        Hex("7061737331323334"),  // the network key in the credentials
        ScBytes(enrollee.own.SecretNonce2.bytes, enrollee.own.SecretNonce2.bytes + 16),
        ScBytes(enrollee.own.KeyWrapKey.bytes, enrollee.own.KeyWrapKey.bytes + 16),
        ScBytes(enrollee.own.AuthKey.bytes, enrollee.own.AuthKey.bytes + 16),
        Hex("3439323236383734"),  // the PIN's bytes
    };
    for (const ScBytes& secret : secrets) {
        std::string dumped;
        // Looks for the first four bytes as two hex digits and a space each, such as 70 61 73 73
        // for the network key. A leak is thus found even if the dump is cut short after them.
        for (BYTE b : ByteSpan(secret).first(4)) {
            dumped += ToHex(ByteSpan(&b, 1)) + " ";
        }
        EXPECT_EQ(traced.find(dumped), std::string::npos) << dumped;
    }
}

TEST_F(ExchangeTest, CheckNonce) {
    ASSERT_EQ(RunUntil(ScMsg_M2), S_OK);
    CScMessagePtr done;
    // The registrar knows the enrollee's nonce from M1 and returns it here, so this is a message
    // that has to pass.
    ASSERT_EQ(registrar.protocol.CreateMessageDone(false, registrar.own, registrar.peer, done),
              S_OK);
    const ScSecret<16>& nonce = enrollee.own.Nonce;
    const auto check = [&](const CScMessage& message) {
        return enrollee.protocol.CheckNonce(KrlAttr_EnrolleeNonce, message,
                                            std::span<const BYTE, 16>(nonce.bytes));
    };
    EXPECT_EQ(check(*done), S_OK);
    // M1 and EAP requests pass without any nonce: M1 is what introduces it, and the EAP messages
    // come before the exchange.
    EXPECT_EQ(check(*CScMessage::Create(ScMsg_M1)), S_OK);
    EXPECT_EQ(check(*CScMessage::Create(ScMsg_EapRequestId)), S_OK);
    // From a type that should return the nonce, a message without one is refused and not let
    // through as unchecked.
    EXPECT_EQ(check(*CScMessage::Create(ScMsg_WscNack, Hex("104A 0001 10"))), E_FAIL);
    ScBytes body(done->Body().begin(), done->Body().end());
    // The first 12 bytes are right, so a comparison limited to the received length would wrongly
    // accept this.
    const ScBytes shortNonce(nonce.bytes, nonce.bytes + 12);
    ReplaceTlv(body, KrlAttr_EnrolleeNonce, &shortNonce);
    EXPECT_EQ(check(*CScMessage::Create(ScMsg_WscDone, body)), E_FAIL);
    body.assign(done->Body().begin(), done->Body().end());
    body[10] ^= 1;  // inside the Enrollee Nonce
    EXPECT_EQ(check(*CScMessage::Create(ScMsg_WscDone, body)), E_FAIL);
}

}  // namespace
