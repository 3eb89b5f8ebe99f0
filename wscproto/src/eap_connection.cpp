/*
 * Wraps outgoing messages in Ethernet frames and turns received frames into messages for the state
 * machine. Send puts the two addresses and the EtherType before the bytes from BuildEapolFrame and
 * passes the result to the sender. PacketReceived goes the other way: it checks the length,
 * filters by EtherType and address, classifies the rest, and posts the parsed message to the
 * listener. The peer address serves both directions, as the default destination and as the source
 * filter.
 */
#include "eap_connection.h"

#include "eapol_frame.h"
#include "mac_text.h"
#include "packet_dump.h"
#include "sc_message.h"
#include "win32/errors.h"

#include <atomic>

namespace {

// Destination address (6 bytes), source address (6) and EtherType (2).
constexpr size_t ETHERNET_HEADER_LEN = 14;
constexpr BYTE ETHERTYPE_EAPOL[2] = {0x88, 0x8E};
// The port access entity group address (IEEE 802.1X), where an authenticator sends on wired links.
constexpr BYTE PAE_GROUP_ADDRESS[SC_MAC_LEN] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
// All zeros stands for a peer address that is not known yet.
constexpr BYTE NO_ADDRESS[SC_MAC_LEN] = {};

// Labels every frame handed to a client, across all runs of the library.
std::atomic<UINT> g_packetId{1};

bool SameMac(const BYTE* left, const BYTE* right) {
    return std::memcmp(left, right, SC_MAC_LEN) == 0;
}

std::u16string MacText(const BYTE* mac) {
    return FormatMacText(std::span<const BYTE, SC_MAC_LEN>(mac, SC_MAC_LEN));
}

}  // namespace

CEapConnection::CEapConnection(ITracer* tracer, IConnectionListener* listener,
                               IEapPacketSender* sender)
    : CConnection(tracer, listener), sender_(sender) {
    tracer_->Trace(SC_TRACE_DETAIL, u"Created Eap Connection");
}

CEapConnection::~CEapConnection() {
    tracer_->Trace(SC_TRACE_DETAIL, u"Destroyed Eap Connection");
}

// Frames the message before anything else, so a type or size that cannot be framed fails without
// using up a packet ID. A body of 100 bytes in a WSC message gives 118 bytes of EAPOL and a frame
// of 132.
int CEapConnection::Send(CScMessage& message, BYTE eapIdentifier, const BYTE* destination) {
    ScBytes eapol;
    if (!BuildEapolFrame(message, eapIdentifier, eapol)) {
        tracer_->Trace(SC_TRACE_ERROR, u"CEapConnection::Send(): %s cannot be framed",
                       message.GetTypeName());
        return E_FAIL;
    }
    ScBytes frame;
    frame.reserve(ETHERNET_HEADER_LEN + eapol.size());
    const BYTE* to = destination != nullptr ? destination : peer_mac_;
    frame.insert(frame.end(), to, to + SC_MAC_LEN);
    frame.insert(frame.end(), own_mac_, own_mac_ + SC_MAC_LEN);
    frame.insert(frame.end(), ETHERTYPE_EAPOL, ETHERTYPE_EAPOL + 2);
    frame.insert(frame.end(), eapol.begin(), eapol.end());
    PacketDump(tracer_, SC_TRACE_PACKETS, eapol, SC_DUMP_SENT);
    // fetch_add returns the value before the increment, so the first frame is labelled 1, and
    // frames sent from different threads still get different labels.
    if (!sender_->SendPacket(frame.data(), static_cast<UINT>(frame.size()),
                             g_packetId.fetch_add(1))) {
        tracer_->Trace(SC_TRACE_ERROR, u"CEapConnection::Send(): %s was not sent",
                       message.GetTypeName());
        return E_FAIL;
    }
    tracer_->Trace(SC_TRACE_DETAIL, u"EapPacket queued, PacketID: %d, destMac: %s", eapIdentifier,
                   MacText(peer_mac_).c_str());
    return 0;
}

// Reads the first 14 bytes without a length check, so PacketReceived must reject shorter frames
// before calling it.
bool CEapConnection::IsFrameForThisRun(const BYTE* frame) const {
    const BYTE* destination = frame;
    const BYTE* source = frame + SC_MAC_LEN;
    const BYTE* etherType = frame + 2 * SC_MAC_LEN;
    if (std::memcmp(etherType, ETHERTYPE_EAPOL, 2) != 0) {
        tracer_->Trace(SC_TRACE_DETAIL,
                       u"In PacketReceived(), dropped a frame of EtherType 0x%02X%02X",
                       etherType[0], etherType[1]);
        return false;
    }
    // The group address is accepted as well because an authenticator on a wired link may not send
    // to the station's own address.
    if (!SameMac(destination, own_mac_) && !SameMac(destination, PAE_GROUP_ADDRESS)) {
        tracer_->Trace(SC_TRACE_WARNING, u"In PacketReceived(), dropped a frame addressed to %s",
                       MacText(destination).c_str());
        return false;
    }
    // While the peer address is all zeros, frames from any source pass; once SetPeerMac has stored
    // an address, others are dropped.
    if (!SameMac(peer_mac_, NO_ADDRESS) && !SameMac(source, peer_mac_)) {
        tracer_->Trace(SC_TRACE_WARNING,
                       u"In PacketReceived(), dropped a frame from %s, not from the peer %s",
                       MacText(source).c_str(), MacText(peer_mac_).c_str());
        return false;
    }
    return true;
}

void CEapConnection::PacketReceived(const BYTE* frame, UINT length) {
    // This check also keeps the subtraction below from wrapping around: a length of 10 minus 14
    // would become a huge unsigned number. A frame of exactly 14 bytes passes it and is later
    // dropped as unidentified, if the addresses let it get that far.
    if (frame == nullptr || length < ETHERNET_HEADER_LEN) {
        tracer_->Trace(SC_TRACE_WARNING, u"In PacketReceived(), dropped a frame of %d bytes",
                       length);
        return;
    }
    ByteSpan eapol(frame + ETHERNET_HEADER_LEN, length - ETHERNET_HEADER_LEN);
    size_t eapolLength = eapol.size();
    tracer_->Trace(SC_TRACE_DETAIL, u"CEapConnection::PacketReceived(), Got %d bytes",
                   static_cast<int>(eapolLength));
    if (!IsFrameForThisRun(frame))
        return;
    DWORD type = ClassifyEapolFrame(eapol);
    // ClassifyEapolFrame yields ScMsg_Invalid for malformed frames, which falls below this range,
    // so they are logged and dropped before parsing.
    if (type < ScMsg_M1 || type > ScMsg_WscStart) {
        tracer_->Trace(
            SC_TRACE_WARNING,
            u"In PacketReceived(), Got unidentified Message with length=%d bytes, MsgType=%d",
            static_cast<int>(eapolLength), type);
        PacketDump(tracer_, SC_TRACE_PACKETS, eapol, SC_DUMP_RECEIVED);
        return;
    }
    CScMessagePtr message = ParseEapolFrame(eapol);
    tracer_->Trace(SC_TRACE_INFO, u"Received Message: %s", message->GetTypeName());
    PacketDump(tracer_, SC_TRACE_PACKETS, eapol, SC_DUMP_RECEIVED);
    // The local pointer gives up its reference on return, so the listener needs one of its own to
    // queue the message.
    listener_->OnMessage(message.get());
}
