// What the builders write: attribute order and values, nonces by side, the fixed messages.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

// Keeps order and repeats, so comparing with an expected list also catches an attribute that is
// moved, doubled or added.
std::vector<WORD> Types(ByteSpan body) {
    std::vector<WORD> types;
    TlvWalker walker(body);
    TlvView tlv;
    while (walker.Next(tlv)) {
        types.push_back(tlv.type);
    }
    return types;
}

// A missing attribute and an empty one both give an empty result; only the recorded failure tells
// them apart.
ScBytes Value(const CScMessage& message, WORD type) {
    ScBytes value;
    EXPECT_TRUE(message.GetTlvValue(type, value)) << std::hex << type;
    return value;
}

TEST_F(ExchangeTest, M1AttributesInOrder) {
    // Eight characters over the limit: the builder is expected to cut the name to 32 and not to
    // fail.
    enrollee.device.Manufacturer = std::string(40, 'M');
    // An empty string still has to produce its attribute, with length 0, at its usual place.
    enrollee.device.ModelNumber.clear();
    CScMessagePtr m1 = Build(ScMsg_M1);
    const std::vector<WORD> expected = {
        KrlAttr_Version,
        KrlAttr_MessageType,
        KrlAttr_UUID_E,
        KrlAttr_MACAddress,
        KrlAttr_EnrolleeNonce,
        KrlAttr_PublicKey,
        KrlAttr_AuthenticationTypeFlags,
        KrlAttr_EncryptionTypeFlags,
        KrlAttr_ConnectionTypeFlags,
        KrlAttr_ConfigMethods,
        KrlAttr_SimpleConfigState,
        KrlAttr_Manufacturer,
        KrlAttr_ModelName,
        KrlAttr_ModelNumber,
        KrlAttr_SerialNumber,
        KrlAttr_PrimaryDeviceType,
        KrlAttr_DeviceName,
        KrlAttr_RFBand,
        KrlAttr_AssociationState,
        KrlAttr_DevicePasswordID,
        KrlAttr_ConfigurationError,
        KrlAttr_OSVersion,
    };
    EXPECT_EQ(Types(m1->Body()), expected);
    EXPECT_EQ(Value(*m1, KrlAttr_Manufacturer).size(), 32u);
    EXPECT_TRUE(Value(*m1, KrlAttr_ModelNumber).empty());
    EXPECT_EQ(ToHex(Value(*m1, KrlAttr_SimpleConfigState)), "01");
    EXPECT_EQ(ToHex(Value(*m1, KrlAttr_AssociationState)), "0000");
    EXPECT_EQ(ToHex(Value(*m1, KrlAttr_PrimaryDeviceType)), "00010050F2040001");
    EXPECT_EQ(ToHex(Value(*m1, KrlAttr_OSVersion)), "80000000");
    EXPECT_EQ(ToHex(Value(*m1, KrlAttr_PublicKey)), ToHex(enrollee.own.PublicKey));
    // The chain must hold this very message, not an equal one, because the Authenticator of the
    // next message is computed over the stored body.
    EXPECT_EQ(enrollee.own.ChainSlot(ScMsg_M1)->get(), m1.get());
}

TEST_F(ExchangeTest, M2AndM2DShareTheDeviceDescription) {
    // The registrar has to have accepted M1 first, as both messages return the enrollee's nonce
    // from it.
    ASSERT_EQ(RunUntil(ScMsg_M1), S_OK);
    CScMessagePtr m2 = Build(ScMsg_M2);
    CScMessagePtr m2d = Build(ScMsg_M2D);
    std::vector<WORD> m2Types = Types(m2->Body());
    const std::vector<WORD> m2dTypes = Types(m2d->Body());
    ASSERT_EQ(m2Types.back(), KrlAttr_Authenticator);
    // With the Authenticator, the public key and the password ID taken out of M2, what remains
    // must be M2D's list in the same order. M2D gets no Authenticator.
    m2Types.pop_back();
    for (WORD onlyInM2 : {KrlAttr_PublicKey, KrlAttr_DevicePasswordID}) {
        m2Types.erase(std::find(m2Types.begin(), m2Types.end(), onlyInM2));
    }
    EXPECT_EQ(m2Types, m2dTypes);
    const std::vector<WORD> start = {KrlAttr_Version, KrlAttr_MessageType, KrlAttr_EnrolleeNonce,
                                     KrlAttr_RegistrarNonce, KrlAttr_UUID_R};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), m2dTypes.begin()));
    EXPECT_EQ(ToHex(Value(*m2d, KrlAttr_EnrolleeNonce)), ToHex(enrollee.own.Nonce));
    EXPECT_EQ(m2d->Type(), ScMsg_M2D);
}

// Own and peer change meaning with the side: the enrollee's own nonce is the Enrollee Nonce, the
// registrar's own is the Registrar Nonce. Each side is tried, since a mix-up would go unnoticed if
// one alone were.
TEST_F(ExchangeTest, AcknowledgementsCarryTheNoncesOfTheirSide) {
    ASSERT_EQ(RunUntil(ScMsg_M1), S_OK);
    CScMessagePtr m2d = Build(ScMsg_M2D);
    // Called directly, as the fixture's table has no entry for M2D. The enrollee learns the
    // registrar's nonce from it, which the acknowledgement below has to carry.
    ASSERT_EQ(enrollee.protocol.ValidateMessageM2D(enrollee.own, enrollee.peer, *m2d), S_OK);

    CScMessagePtr ack;
    ASSERT_EQ(enrollee.protocol.CreateMessageAck(true, enrollee.own, enrollee.peer, true, ack),
              S_OK);
    EXPECT_EQ(ToHex(Value(*ack, KrlAttr_EnrolleeNonce)), ToHex(enrollee.own.Nonce));
    EXPECT_EQ(ToHex(Value(*ack, KrlAttr_RegistrarNonce)),
              ToHex(Value(*m2d, KrlAttr_RegistrarNonce)));

    CScMessagePtr nack;
    // The side flag is false for the registrar here and true for the enrollee in the Done message
    // below.
    ASSERT_EQ(registrar.protocol.CreateMessageNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH, false,
                                                   registrar.own, registrar.peer, nack),
              S_OK);
    const std::vector<WORD> nackTypes = {KrlAttr_Version, KrlAttr_MessageType,
                                         KrlAttr_EnrolleeNonce, KrlAttr_RegistrarNonce,
                                         KrlAttr_ConfigurationError};
    EXPECT_EQ(Types(nack->Body()), nackTypes);
    EXPECT_EQ(ToHex(Value(*nack, KrlAttr_EnrolleeNonce)), ToHex(enrollee.own.Nonce));
    EXPECT_EQ(ToHex(Value(*nack, KrlAttr_RegistrarNonce)), ToHex(registrar.own.Nonce));
    // The error code is written as two bytes, high byte first: 0x0012 is 18.
    EXPECT_EQ(ToHex(Value(*nack, KrlAttr_ConfigurationError)), "0012");

    CScMessagePtr done;
    ASSERT_EQ(enrollee.protocol.CreateMessageDone(true, enrollee.own, enrollee.peer, done), S_OK);
    EXPECT_EQ(ToHex(Value(*done, KrlAttr_MessageType)), "0F");
}

TEST_F(ExchangeTest, M8EndsWithTheAuthenticatorAndCarriesTheCredentialsEncrypted) {
    ASSERT_EQ(RunUntil(ScMsg_M7), S_OK);
    CScMessagePtr m8 = Build(ScMsg_M8);
    const std::vector<WORD> expected = {KrlAttr_Version, KrlAttr_MessageType, KrlAttr_EnrolleeNonce,
                                        KrlAttr_EncryptedSettings, KrlAttr_Authenticator};
    EXPECT_EQ(Types(m8->Body()), expected);
    const ScBytes& plain = m8->PlainSettings();
    const ScBytes sent = Hex(std::string(kCredentialOne) + kVendorAttribute + kCredentialTwoSent);
    // Only the start is compared, because the Key Wrap Authenticator follows the credentials. The
    // second credential is expected with the address added.
    EXPECT_EQ(ToHex(ByteSpan(plain).first(sent.size())), ToHex(sent));
    EXPECT_EQ(ToHex(m8->Body()).find(ToHex(sent)), std::string::npos);
    // There is no slot for M8: no later message has an Authenticator that would cover it.
    EXPECT_FALSE(registrar.own.ChainSlot(ScMsg_M8));
}

TEST_F(ExchangeTest, FixedMessages) {
    CScMessagePtr message;
    ASSERT_EQ(enrollee.protocol.CreateIdentity(false, message), S_OK);
    EXPECT_EQ(std::string(message->Body().begin(), message->Body().end()),
              "WFA-SimpleConfig-Enrollee-1-0");
    EXPECT_TRUE(tracer.Has("3: Identity Used: WFA-SimpleConfig-Enrollee-1-0"));
    ASSERT_EQ(enrollee.protocol.CreateIdentity(true, message), S_OK);
    // The registrar's identity is one letter longer than the enrollee's 29 characters.
    EXPECT_EQ(message->Body().size(), 30u);

    // The flag chooses between a body that holds the text and an empty one; the hostapd test sends
    // the empty form.
    ASSERT_EQ(enrollee.protocol.CreateEapolStart(true, message), S_OK);
    EXPECT_EQ(std::string(message->Body().begin(), message->Body().end()), "WiFi_Protected_Setup");
    ASSERT_EQ(enrollee.protocol.CreateEapolStart(false, message), S_OK);
    EXPECT_TRUE(message->Body().empty());

    registrar.device.DevicePassword.clear();
    // Comes back at the end of the 1053 attribute as 0088. With the password cleared, the 1041
    // attribute and the trace line both show 0.
    registrar.device.SelectedRegistrarConfigMethods = 0x0088;
    ASSERT_EQ(registrar.protocol.CreateSelectedRegistrar(registrar.device, message), S_OK);
    EXPECT_EQ(message->Type(), ScMsg_Scratch);
    // The neighbouring literals form one string, so the break inside a byte of the 1041 attribute
    // does no harm. The last header announces 0x0010 = 16 bytes, the UUID.
    EXPECT_EQ(ToHex(message->Body()),
              "104A000110"
              "104100010"
              "0"
              "101200020000"
              "105300020088"
              "10470010" +
                  ToHex(registrar.device.Uuid));
    EXPECT_TRUE(tracer.Has("3: Selected Registrar: 0"));
}

}  // namespace
