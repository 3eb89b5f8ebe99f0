/*
 * Runs both ends of a registration exchange in one process, so that a test can stop at a chosen
 * message, alter it and see how the other end judges it. The message type picks the sending and
 * receiving party and an entry in a table of member functions, and RunUntil repeats this for one
 * message after another. The two parties exchange nothing but messages, so both have to be taken
 * through the preceding message before the next one can be built. Reseal lets a changed message
 * still pass the outer integrity check.
 */
#include "exchange_fixture.h"

#include "sc_keys.h"

#include <gtest/gtest.h>

const char* const kCredentialOne =
    "100E 002F 1026 0001 01 1045 0004 5A505431 1003 0002 0020 100F 0002 0008 1027 0008 "
    "7061737331323334"
    " 1020 0006 021122334401";
// The outer length 0x0D is 5 + 8 bytes. The sent form adds a 10-byte attribute, hence 0x17 = 23
// there.
const char* const kCredentialTwo = "100E 000D 1026 0001 02 1045 0004 5A505432";
const char* const kCredentialTwoSent =
    "100E 0017 1026 0001 02 1045 0004 5A505432 1020 0006 021122334401";
const char* const kVendorAttribute = "1049 0006 00372A 000120";

void ExchangeTest::Restart() {
    tracer.Clear();
    enrollee.device = MakeDevice("12345670", 0x01);
    registrar.device = MakeDevice("12345670", 0x02);
    for (ScKeyState* record : {&enrollee.own, &enrollee.peer, &registrar.own, &registrar.peer}) {
        InitKeyState(*record);
    }
    registrar.device.Credentials =
        Hex(std::string(kCredentialOne) + kVendorAttribute + kCredentialTwo);
    EXPECT_TRUE(StartKeyExchange(enrollee.own, enrollee.peer));
    EXPECT_TRUE(StartKeyExchange(registrar.own, registrar.peer));
}

// Restart makes the device records anew, so passwords are set after it and before the exchange
// runs.
void ExchangeTest::SetPasswords(const std::string& enrolleePassword,
                                const std::string& registrarPassword) {
    enrollee.device.DevicePassword.assign(enrolleePassword.begin(), enrolleePassword.end());
    registrar.device.DevicePassword.assign(registrarPassword.begin(), registrarPassword.end());
}

// M2D falls to the registrar as well. Odd and even type numbers cannot decide this, because M2D
// lies between M2 and M3.
ScParty& ExchangeTest::Sender(DWORD type) {
    return type == ScMsg_M1 || type == ScMsg_M3 || type == ScMsg_M5 || type == ScMsg_M7 ? enrollee
                                                                                        : registrar;
}

ScParty& ExchangeTest::Receiver(DWORD type) {
    return &Sender(type) == &enrollee ? registrar : enrollee;
}

CScMessagePtr ExchangeTest::Build(DWORD type) {
    using Builder = HRESULT (CScProtocol::*)(const ScDeviceInfo&, ScKeyState&, const ScKeyState&,
                                             CScMessagePtr&);
    // Indexed from ScMsg_M1, so the order must be that of the message types: M2D takes index 2 and
    // M3 index 3.
    static constexpr Builder kBuilders[] = {
        &CScProtocol::CreateMessageM1,  &CScProtocol::CreateMessageM2,
        &CScProtocol::CreateMessageM2D, &CScProtocol::CreateMessageM3,
        &CScProtocol::CreateMessageM4,  &CScProtocol::CreateMessageM5,
        &CScProtocol::CreateMessageM6,  &CScProtocol::CreateMessageM7,
        &CScProtocol::CreateMessageM8,
    };
    ScParty& sender = Sender(type);
    CScMessagePtr message;
    EXPECT_EQ((sender.protocol.*kBuilders[type - ScMsg_M1])(sender.device, sender.own, sender.peer,
                                                            message),
              S_OK)
        << type << tracer.All();
    // ASSERT needs a void function, so a failed build is recorded here and comes back as null.
    EXPECT_TRUE(message);
    return message;
}

HRESULT ExchangeTest::Validate(DWORD type, CScMessage& message) {
    using Validator =
        HRESULT (CScProtocol::*)(ScDeviceInfo&, ScKeyState&, ScKeyState&, CScMessage&);
    // M2D must not be passed here: its validator takes no device record and so does not fit this
    // table.
    static constexpr Validator kValidators[] = {
        &CScProtocol::ValidateMessageM1,
        &CScProtocol::ValidateMessageM2,
        nullptr,
        &CScProtocol::ValidateMessageM3,
        &CScProtocol::ValidateMessageM4,
        &CScProtocol::ValidateMessageM5,
        &CScProtocol::ValidateMessageM6,
        &CScProtocol::ValidateMessageM7,
        &CScProtocol::ValidateMessageM8,
    };
    ScParty& receiver = Receiver(type);
    return (receiver.protocol.*kValidators[type - ScMsg_M1])(receiver.device, receiver.own,
                                                             receiver.peer, message);
}

HRESULT ExchangeTest::RunUntil(DWORD last) {
    for (DWORD type :
         {ScMsg_M1, ScMsg_M2, ScMsg_M3, ScMsg_M4, ScMsg_M5, ScMsg_M6, ScMsg_M7, ScMsg_M8}) {
        // A last of M2D stops after M2, and one below M1 runs nothing and gives S_OK.
        if (type > last) {
            break;
        }
        CScMessagePtr message = Build(type);
        if (!message) {
            return E_UNEXPECTED;
        }
        const HRESULT hr = Validate(type, *message);
        if (hr != S_OK) {
            return hr;
        }
    }
    return S_OK;
}

// An empty value leaves a 4-byte header of length 0, while a null one removes the header too. The
// length field has two bytes, so a value may have at most 65535.
void ReplaceTlv(ScBytes& run, WORD type, const ScBytes* value) {
    size_t position = 0;
    TlvView tlv;
    ASSERT_TRUE(FindTlv(run, type, position, tlv));
    ScBytes replacement;
    if (value != nullptr) {
        replacement = {static_cast<BYTE>(type >> 8), static_cast<BYTE>(type),
                       static_cast<BYTE>(value->size() >> 8), static_cast<BYTE>(value->size())};
        replacement.insert(replacement.end(), value->begin(), value->end());
    }
    const auto at = run.begin() + static_cast<std::ptrdiff_t>(tlv.offset);
    run.erase(at, at + static_cast<std::ptrdiff_t>(tlv.TotalLength()));
    // The erase invalidated the iterator, so the position is taken from the offset again.
    run.insert(run.begin() + static_cast<std::ptrdiff_t>(tlv.offset), replacement.begin(),
               replacement.end());
}

void ExchangeTest::ResignSettings(ScBytes& plain, DWORD type) {
    // The last attribute takes 12 bytes, a 4-byte header and 8 of value. Only the value is
    // rewritten, over everything before the header.
    ASSERT_GE(plain.size(), 12u);
    BYTE kwa[8];
    ASSERT_TRUE(ComputeKeyWrapAuthenticator(Sender(type).own,
                                            ByteSpan(plain).first(plain.size() - 12), kwa));
    std::copy(kwa, kwa + 8, plain.end() - 8);
}

CScMessagePtr ExchangeTest::Reseal(const CScMessage& message, const Change& changePlain,
                                   const Change& changeBody) {
    ScParty& sender = Sender(message.Type());
    // Leaves out the trailing Authenticator, also 4 + 8 bytes.
    ScBytes body(message.Body().begin(), message.Body().end() - 12);
    if (changePlain) {
        ScBytes plain = message.PlainSettings();
        changePlain(plain);
        // A scratch message does the encryption; its body is then the new attribute value.
        CScMessagePtr settings = CScMessage::Create(ScMsg_Scratch, plain);
        EXPECT_TRUE(settings->EncryptSettings(nullptr, sender.own));
        const ScBytes value(settings->Body().begin(), settings->Body().end());
        ReplaceTlv(body, KrlAttr_EncryptedSettings, &value);
    }
    if (changeBody) {
        changeBody(body);
    }
    // The Authenticator also covers the preceding message. M3 steps back two types, over M2D, to
    // M2; M1 has no predecessor and cannot be resealed.
    const CScMessagePtr* previous =
        sender.own.ChainSlot(message.Type() - (message.Type() == ScMsg_M3 ? 2 : 1));
    BYTE authenticator[8];
    EXPECT_TRUE(ComputeAuthenticator(sender.own, (*previous)->Body(), body, authenticator));
    CScMessagePtr resealed = CScMessage::Create(message.Type(), body);
    EXPECT_TRUE(resealed->AppendTlv(KrlAttr_Authenticator, authenticator));
    return resealed;
}
