/*
 * Builds the EAPOL and EAP bytes of outgoing messages and recognises and parses incoming ones. The
 * two directions are not mirror images: WSC messages are sent as EAP Responses but accepted only
 * as EAP Requests. On receipt EapPacket first checks the lengths and cuts off padding, then the
 * classifiers work from the EAP code through the EAP type and op-code to the message type. Many
 * helpers index without checking, so they depend on the size tests made by their callers.
 * ParseEapolFrame classifies again by itself and then cuts out the body.
 */
#include "eapol_frame.h"

#include <algorithm>

namespace {

// Writes the high byte first, so 0x0123 becomes 01 23. Bits above the lowest 16 are lost, which is
// why BuildEapolFrame checks body sizes first.
void PutU16(ScBytes& out, size_t value) {
    out.push_back(static_cast<BYTE>(value >> 8));
    out.push_back(static_cast<BYTE>(value));
}

// The length counts only what follows the EAPOL header.
void PutEapolHeader(ScBytes& out, BYTE type, size_t bodyLength) {
    out.push_back(EAPOL_VERSION_SENT);
    out.push_back(type);
    PutU16(out, bodyLength);
}

// Unlike the EAPOL length, this one includes the four bytes of the EAP header itself.
void PutEapHeader(ScBytes& out, BYTE code, BYTE identifier, size_t eapLength) {
    out.push_back(code);
    out.push_back(identifier);
    PutU16(out, eapLength);
}

// Op-code of a WSC message type sent as an expanded EAP Response; 0 for other types.
BYTE SentOpCode(DWORD type) {
    if (type >= ScMsg_M1 && type <= ScMsg_M8) {
        return WSC_OP_MSG;
    }
    switch (type) {
    case ScMsg_WscAck:
        return WSC_OP_ACK;
    case ScMsg_WscNack:
        return WSC_OP_NACK;
    case ScMsg_WscDone:
        return WSC_OP_DONE;
    default:
        return 0;
    }
}

// Where the message body starts in a WSC frame.
size_t WscBodyOffset(ByteSpan packet) {
    // Reads the flags byte, so the packet must already be known to reach WSC_BODY_OFFSET. With the
    // length flag set, a message length field sits between the flags and the body and is skipped.
    return (packet[WSC_OFFSET_FLAGS] & WSC_FLAG_LENGTH_FIELD)
               ? WSC_BODY_OFFSET + WSC_MESSAGE_LENGTH_FIELD_LEN
               : WSC_BODY_OFFSET;
}

bool IsWscHeader(ByteSpan packet) {
    return packet[EAP_OFFSET_TYPE] == EAP_TYPE_EXPANDED &&
           std::equal(std::begin(WSC_VENDOR_ID), std::end(WSC_VENDOR_ID),
                      packet.begin() + WSC_OFFSET_VENDOR_ID) &&
           std::equal(std::begin(WSC_VENDOR_TYPE), std::end(WSC_VENDOR_TYPE),
                      packet.begin() + WSC_OFFSET_VENDOR_TYPE);
}

// The op-code says only that this is some message, so the type comes from the attribute in the
// body, whose values match the ScMsg_M1 to ScMsg_M8 codes. A missing body, a missing attribute or
// a value outside that range gives ScMsg_Invalid.
DWORD ClassifyWscMessage(ByteSpan packet) {
    const size_t bodyOffset = WscBodyOffset(packet);
    BYTE type = 0;
    if (packet.size() <= bodyOffset ||
        !ReadU8(packet.subspan(bodyOffset), KrlAttr_MessageType, type) || type < ScMsg_M1 ||
        type > ScMsg_M8) {
        return ScMsg_Invalid;
    }
    return type;
}

DWORD ClassifyRequest(ByteSpan packet) {
    // Tested before the size check, because an identity request is shorter than a WSC header.
    if (packet[EAP_OFFSET_TYPE] == EAP_TYPE_IDENTITY) {
        return ScMsg_EapRequestId;
    }
    if (packet.size() < WSC_BODY_OFFSET || !IsWscHeader(packet)) {
        return ScMsg_Invalid;
    }
    switch (packet[WSC_OFFSET_OP_CODE]) {
    case WSC_OP_START:
        return ScMsg_WscStart;
    case WSC_OP_ACK:
        return ScMsg_WscAck;
    case WSC_OP_NACK:
        return ScMsg_WscNack;
    case WSC_OP_DONE:
        return ScMsg_WscDone;
    case WSC_OP_MSG:
        return ClassifyWscMessage(packet);
    default:
        return ScMsg_Invalid;
    }
}

// The EAPOL header and EAP packet without link-layer padding: cut at the EAP length. Empty when
// the frame is no EAP packet or its EAP length is impossible.
ByteSpan EapPacket(ByteSpan frame) {
    if (frame.size() < EAPOL_HEADER_LEN + EAP_HEADER_LEN ||
        frame[EAPOL_OFFSET_TYPE] != EAPOL_TYPE_EAP_PACKET) {
        return {};
    }
    const size_t eapLength = LoadU16(frame.data() + EAP_OFFSET_LENGTH);
    // The first test above guarantees that the subtraction cannot wrap. For a 46-byte padded frame
    // holding an identity request of EAP length 5, 5 is within 4 to 42, so 9 bytes are kept and 37
    // of padding are dropped.
    if (eapLength < EAP_HEADER_LEN || eapLength > frame.size() - EAPOL_HEADER_LEN) {
        return {};
    }
    return frame.first(EAPOL_HEADER_LEN + eapLength);
}

}  // namespace

bool BuildEapolFrame(const CScMessage& message, BYTE eapIdentifier, ScBytes& out) {
    out.clear();
    const ByteSpan body = message.Body();
    const DWORD type = message.Type();
    if (const BYTE opCode = SentOpCode(type)) {
        // For a 100-byte body this is 4 + 1 + 9 + 100 = 114. The same number goes into both
        // headers, as the EAP packet is the whole EAPOL body.
        const size_t length = EAP_HEADER_LEN + 1 + WSC_HEADER_LEN + body.size();
        if (length > SC_MAX_TLV_VALUE_LEN) {
            return false;
        }
        PutEapolHeader(out, EAPOL_TYPE_EAP_PACKET, length);
        PutEapHeader(out, EAP_CODE_RESPONSE, eapIdentifier, length);
        out.push_back(EAP_TYPE_EXPANDED);
        out.insert(out.end(), std::begin(WSC_VENDOR_ID), std::end(WSC_VENDOR_ID));
        out.insert(out.end(), std::begin(WSC_VENDOR_TYPE), std::end(WSC_VENDOR_TYPE));
        out.push_back(opCode);
        out.push_back(0);  // flags: never fragmented, no length field
    } else if (type == ScMsg_EapResponseId) {
        const size_t length = EAP_HEADER_LEN + 1 + body.size();
        if (length > SC_MAX_TLV_VALUE_LEN) {
            return false;
        }
        PutEapolHeader(out, EAPOL_TYPE_EAP_PACKET, length);
        PutEapHeader(out, EAP_CODE_RESPONSE, eapIdentifier, length);
        out.push_back(EAP_TYPE_IDENTITY);
    } else if (type == ScMsg_EapFailure) {
        PutEapolHeader(out, EAPOL_TYPE_EAP_PACKET, EAP_HEADER_LEN);
        PutEapHeader(out, EAP_CODE_FAILURE, eapIdentifier, EAP_HEADER_LEN);
        // Returns before the shared step that appends the body, since an EAP Failure consists of
        // its header alone.
        return true;
    } else if (type == ScMsg_EapolStart) {
        if (body.size() > SC_MAX_TLV_VALUE_LEN) {
            return false;
        }
        PutEapolHeader(out, EAPOL_TYPE_START, body.size());
    } else {
        return false;
    }
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

DWORD ClassifyEapolFrame(ByteSpan frame) {
    if (frame.size() < EAPOL_HEADER_LEN) {
        return ScMsg_Invalid;
    }
    // Must come before EapPacket, which returns empty for any EAPOL type other than an EAP packet.
    if (frame[EAPOL_OFFSET_TYPE] == EAPOL_TYPE_START) {
        return ScMsg_EapolStart;
    }
    const ByteSpan packet = EapPacket(frame);
    if (packet.empty()) {
        return ScMsg_Invalid;
    }
    const BYTE code = packet[EAP_OFFSET_CODE];
    // A Failure has no type byte, so it has to be recognised before the size test that requires
    // one.
    if (code == EAP_CODE_FAILURE) {
        return ScMsg_EapFailure;
    }
    if (packet.size() <= EAP_OFFSET_TYPE) {
        return ScMsg_Invalid;
    }
    if (code == EAP_CODE_RESPONSE) {
        return packet[EAP_OFFSET_TYPE] == EAP_TYPE_IDENTITY ? ScMsg_EapResponseId : ScMsg_Invalid;
    }
    return code == EAP_CODE_REQUEST ? ClassifyRequest(packet) : ScMsg_Invalid;
}

CScMessagePtr ParseEapolFrame(ByteSpan frame) {
    const DWORD type = ClassifyEapolFrame(frame);
    ByteSpan body;
    if (type >= ScMsg_M1 && type <= ScMsg_WscDone) {
        const ByteSpan packet = EapPacket(frame);
        const size_t bodyOffset = WscBodyOffset(packet);
        // An ACK, NACK or DONE can end right after its header, or set the length flag without
        // carrying the field; the body then stays empty instead of starting past the end.
        if (packet.size() > bodyOffset) {
            body = packet.subspan(bodyOffset);
        }
    }
    CScMessagePtr message = CScMessage::Create(type, body);
    if (frame.size() > EAP_OFFSET_TYPE) {
        message->SetEapIdentifier(frame[EAP_OFFSET_IDENTIFIER]);
    }
    return message;
}
