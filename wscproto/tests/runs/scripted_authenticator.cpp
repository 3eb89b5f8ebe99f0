/*
 * Stands in for the network and the authenticator at its far end, all in memory. Frames the
 * supplicant sends are queued by SendPacket, and a thread started by Attach parses them one at a
 * time and passes them to the derived class's Respond. Replies are wrapped in EAP, EAPOL and
 * Ethernet headers and handed back through Deliver. The mutex guards the queue, the frame record
 * and the stop flag. A derived class has to call Detach in its own destructor, because the thread
 * uses its override and its members.
 */
#include "scripted_authenticator.h"

#include "sc_constants.h"

#include <cstring>

namespace wsctest {
namespace {

constexpr BYTE kPaeGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
// Two addresses of six bytes and the two-byte EtherType.
constexpr size_t kEthernetHeader = 14;

// M1 to M8 share one op code; their Message Type attribute tells them apart.
BYTE OpCodeOf(DWORD type) {
    switch (type) {
    case ScMsg_WscAck:
        return WSC_OP_ACK;
    case ScMsg_WscNack:
        return WSC_OP_NACK;
    case ScMsg_WscDone:
        return WSC_OP_DONE;
    default:
        return WSC_OP_MSG;
    }
}

// The run's frames are EAPOL-Start and EAP Responses, which the library's own parser (made for
// the side that answers requests) does not take; they are read here by hand.
CScMessagePtr ParseResponse(ByteSpan eapol) {
    // The EAPOL header takes bytes 0 to 3 with the packet type at 1. The EAP packet follows: code
    // at 4, identifier at 5, length at 6 and 7, and type at 8.
    if (eapol.size() >= 4 && eapol[1] == EAPOL_TYPE_START)
        return CScMessage::Create(ScMsg_EapolStart);
    // Tested before the nine-byte minimum below, because an EAP failure ends after its length and
    // has no type byte.
    if (eapol.size() >= 8 && eapol[4] == EAP_CODE_FAILURE)
        return CScMessage::Create(ScMsg_EapFailure);
    if (eapol.size() < 9 || eapol[4] != EAP_CODE_RESPONSE)
        return CScMessage::Create(ScMsg_Invalid);
    if (eapol[8] == EAP_TYPE_IDENTITY)
        return CScMessage::Create(ScMsg_EapResponseId, eapol.subspan(9));
    if (eapol.size() < WSC_BODY_OFFSET)
        return CScMessage::Create(ScMsg_Invalid);
    ByteSpan body = eapol.subspan(WSC_BODY_OFFSET);
    switch (eapol[WSC_OFFSET_OP_CODE]) {
    case WSC_OP_MSG:
        return CScMessage::Create(ScMsg_Invalid, body);  // typed by its Message Type attribute
    case WSC_OP_ACK:
        return CScMessage::Create(ScMsg_WscAck, body);
    case WSC_OP_NACK:
        return CScMessage::Create(ScMsg_WscNack, body);
    case WSC_OP_DONE:
        return CScMessage::Create(ScMsg_WscDone, body);
    default:
        return CScMessage::Create(ScMsg_Invalid);
    }
}

}  // namespace

ScriptedAuthenticator::ScriptedAuthenticator(RunRecorder& recorder) : recorder_(recorder) {
    std::memcpy(device_.MacAddress, kApMac, sizeof(kApMac));
}

// The pointer is set before the thread starts, as the thread uses it for every reply. The
// supplicant has to stay valid until Detach returns. Frames queued earlier are handled once the
// thread runs.
void ScriptedAuthenticator::Attach(ISupplicant* supplicant) {
    supplicant_ = supplicant;
    thread_ = std::thread([this] { Loop(); });
}

void ScriptedAuthenticator::Detach() {
    // Makes a second call, or one without Attach, do nothing. Detach must not be called from
    // Respond, since a thread cannot join itself.
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        arrived_.notify_all();
    }
    thread_.join();
}

std::vector<Frame> ScriptedAuthenticator::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

INT ScriptedAuthenticator::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    return recorder_.OnEvent(kind, code, data, length);
}

// Only queues copies, so no reply is delivered from inside the supplicant's own send call.
bool ScriptedAuthenticator::SendPacket(const BYTE* frame, UINT length, UINT) {
    std::lock_guard lock(mutex_);
    frames_.emplace_back(frame, frame + length);
    inbox_.emplace_back(frame, frame + length);
    arrived_.notify_all();
    return true;
}

void ScriptedAuthenticator::Loop() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [&] { return stop_ || !inbox_.empty(); });
            // Stopping goes before the queue: frames still waiting get no answer, though Frames()
            // lists them.
            if (stop_)
                return;
            frame = std::move(inbox_.front());
            inbox_.pop_front();
        }
        // The lock is free here, so the supplicant may call SendPacket while it takes the reply;
        // held, it would deadlock. The parsed message lives until Respond returns.
        if (frame.size() >= kEthernetHeader)
            Respond(*ParseResponse(ByteSpan(frame).subspan(kEthernetHeader)));
    }
}

void ScriptedAuthenticator::Deliver(const Frame& eapol) {
    Frame frame(kPaeGroup, kPaeGroup + 6);
    frame.insert(frame.end(), kApMac, kApMac + 6);
    // 0x888E is the EtherType of EAPOL.
    frame.push_back(0x88);
    frame.push_back(0x8E);
    frame.insert(frame.end(), eapol.begin(), eapol.end());
    // Kept without the Ethernet header, in the form Deliver takes, so it can be passed in again
    // for a repetition.
    last_request_ = eapol;
    supplicant_->PacketReceived(frame.data(), static_cast<UINT>(frame.size()));
}

void ScriptedAuthenticator::SendRequest(BYTE opCode, ByteSpan body) {
    // The same length goes into the EAPOL and the EAP header, because the EAP packet is the whole
    // EAPOL payload. A 100-byte body gives 4 + 1 + 9 + 100 = 114, sent as 00 72.
    WORD length = static_cast<WORD>(EAP_HEADER_LEN + 1 + WSC_HEADER_LEN + body.size());
    Frame eapol = {EAPOL_VERSION_SENT,
                   EAPOL_TYPE_EAP_PACKET,
                   static_cast<BYTE>(length >> 8),
                   static_cast<BYTE>(length),
                   EAP_CODE_REQUEST,
                   ++identifier_,
                   static_cast<BYTE>(length >> 8),
                   static_cast<BYTE>(length),
                   EAP_TYPE_EXPANDED};
    eapol.insert(eapol.end(), WSC_VENDOR_ID, WSC_VENDOR_ID + 3);
    eapol.insert(eapol.end(), WSC_VENDOR_TYPE, WSC_VENDOR_TYPE + 4);
    eapol.push_back(opCode);
    // The flags byte: zero, as the message goes out in one piece without a length field.
    eapol.push_back(0);
    eapol.insert(eapol.end(), body.begin(), body.end());
    Deliver(eapol);
}

void ScriptedAuthenticator::SendMessage(const CScMessagePtr& message) {
    if (message)
        SendRequest(OpCodeOf(message->Type()), message->Body());
}

void ScriptedAuthenticator::SendIdentityRequest() {
    // Length 5 is the four-byte EAP header and the type.
    Deliver({EAPOL_VERSION_SENT, EAPOL_TYPE_EAP_PACKET, 0, 5, EAP_CODE_REQUEST, ++identifier_, 0, 5,
             EAP_TYPE_IDENTITY});
}

void ScriptedAuthenticator::SendEapFailure() {
    // The identifier is not raised, since an EAP failure carries the one of the response it
    // answers.
    Deliver({EAPOL_VERSION_SENT, EAPOL_TYPE_EAP_PACKET, 0, 4, EAP_CODE_FAILURE, identifier_, 0, 4});
}

}  // namespace wsctest
