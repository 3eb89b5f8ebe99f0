// One validator (SC_FUZZ_MESSAGE, a message code) on bodies made from the input. To get past the
// checks that need the keys, the first input byte asks for help:
//   bit 0: append the Authenticator the sender would compute;
//   bit 1: the byte after the flags is a length n; the n bytes behind it start the body, and the
//          rest becomes Encrypted Settings, encrypted with the receiver's KeyWrapKey;
//   bit 2: append the Key Wrap Authenticator to those settings before encryption;
//   bit 3: (M2) start the body with a Public Key attribute of a real key pair.
#include "dh_key.h"
#include "sc_keys.h"
#include "sc_protocol.h"

#include <algorithm>
#include <cstring>

#ifndef SC_FUZZ_MESSAGE
#error "SC_FUZZ_MESSAGE names the message code whose validator is fuzzed"
#endif

namespace {

constexpr DWORD kType = SC_FUZZ_MESSAGE;

// The message whose Authenticator chains to this one.
constexpr DWORD PreviousType() {
    return kType == ScMsg_M3 ? ScMsg_M2 : kType - 1;
}

struct Receiver {
    Receiver() {
        if (!GenerateDhKeyPair(own) || !WriteOwnPublicKey(own) || !GenerateDhKeyPair(sender) ||
            !WriteOwnPublicKey(sender)) {
            std::abort();
        }
        std::fill(std::begin(own.AuthKey.bytes), std::end(own.AuthKey.bytes), 0x5A);
        std::fill(std::begin(own.KeyWrapKey.bytes), std::end(own.KeyWrapKey.bytes), 0xA5);
        std::fill(std::begin(own.Psk1.bytes), std::end(own.Psk1.bytes), 0x11);
        std::fill(std::begin(own.Psk2.bytes), std::end(own.Psk2.bytes), 0x22);
        own.HasKeys = true;
        const BYTE previous[] = {0x10, 0x22, 0x00, 0x01, static_cast<BYTE>(PreviousType())};
        for (DWORD type = ScMsg_M1; type <= ScMsg_M7; ++type) {
            if (CScMessagePtr* slot = own.ChainSlot(type)) {
                *slot = CScMessage::Create(type, previous);
            }
        }
        device.ConfigureAp = true;
    }

    CScProtocol protocol;
    ScDeviceInfo device;
    ScKeyState own;
    ScKeyState sender;  // the key pair offered in an M2
};

Receiver& TheReceiver() {
    static Receiver receiver;
    return receiver;
}

void AppendTlv(ScBytes& out, WORD type, ByteSpan value) {
    const BYTE header[4] = {static_cast<BYTE>(type >> 8), static_cast<BYTE>(type),
                            static_cast<BYTE>(value.size() >> 8), static_cast<BYTE>(value.size())};
    out.insert(out.end(), header, header + 4);
    out.insert(out.end(), value.begin(), value.end());
}

ScBytes MakeBody(Receiver& receiver, const uint8_t* data, size_t size) {
    const BYTE flags = size > 0 ? data[0] : 0;
    ByteSpan rest = size > 0 ? ByteSpan(data + 1, size - 1) : ByteSpan();
    ScBytes body;
    if (flags & 0x08) {
        AppendTlv(body, KrlAttr_PublicKey, receiver.sender.PublicKey);
    }
    if ((flags & 0x02) && !rest.empty()) {
        const size_t prefix = std::min<size_t>(rest[0], rest.size() - 1);
        body.insert(body.end(), rest.begin() + 1, rest.begin() + 1 + prefix);
        CScMessagePtr settings = CScMessage::Create(
            ScMsg_Scratch,
            rest.subspan(1 + prefix).first(std::min<size_t>(rest.size() - 1 - prefix, 0xFF00)));
        if (flags & 0x04) {
            BYTE kwa[SC_AUTHENTICATOR_LEN];
            if (ComputeKeyWrapAuthenticator(receiver.own, settings->Body(), kwa) &&
                !settings->AppendTlv(KrlAttr_KeyWrapAuthenticator, kwa)) {
                std::abort();
            }
        }
        if (settings->EncryptSettings(nullptr, receiver.own)) {
            AppendTlv(body, KrlAttr_EncryptedSettings, settings->Body());
        }
    } else {
        body.insert(body.end(), rest.begin(), rest.end());
    }
    if (flags & 0x01) {
        BYTE authenticator[SC_AUTHENTICATOR_LEN];
        const CScMessagePtr* previous = receiver.own.ChainSlot(PreviousType());
        if (previous != nullptr &&
            ComputeAuthenticator(receiver.own, (*previous)->Body(), body, authenticator)) {
            AppendTlv(body, KrlAttr_Authenticator, authenticator);
        }
    }
    return body;
}

HRESULT Validate(Receiver& receiver, ScKeyState& peer, CScMessage& message) {
    CScProtocol& p = receiver.protocol;
    switch (kType) {
    case ScMsg_M1:
        return p.ValidateMessageM1(receiver.device, receiver.own, peer, message);
    case ScMsg_M2:
        return p.ValidateMessageM2(receiver.device, receiver.own, peer, message);
    case ScMsg_M2D:
        return p.ValidateMessageM2D(receiver.own, peer, message);
    case ScMsg_M3:
        return p.ValidateMessageM3(receiver.device, receiver.own, peer, message);
    case ScMsg_M4:
        return p.ValidateMessageM4(receiver.device, receiver.own, peer, message);
    case ScMsg_M5:
        return p.ValidateMessageM5(receiver.device, receiver.own, peer, message);
    case ScMsg_M6:
        return p.ValidateMessageM6(receiver.device, receiver.own, peer, message);
    case ScMsg_M7:
        return p.ValidateMessageM7(receiver.device, receiver.own, peer, message);
    default:
        return p.ValidateMessageM8(receiver.device, receiver.own, peer, message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Receiver& receiver = TheReceiver();
    const ScBytes body = MakeBody(receiver, data, size);
    CScMessagePtr message = CScMessage::Create(kType, body);
    ScKeyState peer;
    Validate(receiver, peer, *message);
    receiver.protocol.CheckNonce(KrlAttr_EnrolleeNonce, *message,
                                 std::span<const BYTE, SC_NONCE_LEN>(receiver.own.Nonce.bytes));
    ScBytes shown;
    message->GetBodyWithPlainSettings(shown);
    // M2 derives keys; the next input starts from the fixed ones again.
    if (kType == ScMsg_M2) {
        std::fill(std::begin(receiver.own.AuthKey.bytes), std::end(receiver.own.AuthKey.bytes),
                  0x5A);
        receiver.own.HasKeys = true;
    }
    return 0;
}
