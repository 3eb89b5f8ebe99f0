// The EAP-WSC frame: the bytes behind the 14-byte Ethernet header (EAPOL header, EAP header,
// expanded WSC header, message body), built for sending and classified and parsed on receipt.
#pragma once

#include "sc_message.h"

// The frame of a message of type M1 to M8, M2D, WSC_ACK, WSC_NACK, WSC_DONE, EAP_FAILURE,
// EAPOL_START or EAP_ResponseID. False, out empty, for any other type or a body too long for the
// EAP length field.
[[nodiscard]] bool BuildEapolFrame(const CScMessage& message, BYTE eapIdentifier, ScBytes& out);
// Message code of a received frame, 0 when it is not one this library takes. The EAP packet ends
// at its EAP length (a short Ethernet frame is padded); a longer length than received is refused.
DWORD ClassifyEapolFrame(ByteSpan frame);
// A new message from a received frame: the classified type, the EAP identifier and, for M1 to
// WSC_DONE, the body behind the WSC header up to the end of the EAP packet.
CScMessagePtr ParseEapolFrame(ByteSpan frame);
