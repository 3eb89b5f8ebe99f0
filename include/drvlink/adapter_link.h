// The channel to one adapter: OID queries and sets, routing, driver events, EAPOL frames out, and
// the adapter's messages in through one listener.
#pragma once

#include <cstdint>

#include "drvlink/ref_manage.h"

// Results of the OID, packet and EtherType operations.
enum ImdResult : int {
    ImdResult_Success = 0,
    ImdResult_Failure = 1,
    ImdResult_InvalidParameter = 2,
    ImdResult_BufferTooSmall = 3,
};

// Adapter events delivered by IImdAdapterLinkListener::OnLinkAdapterEvent. 0 to 5 come from the
// driver; 6 is the link's own acknowledgement of a queued frame.
enum GavexAdapterEvent : int {
    GavexAdptEvt_MediaConnect = 0,
    GavexAdptEvt_MediaDisconnect = 1,
    GavexAdptEvt_MediaSpecificIndication = 2,
    GavexAdptEvt_ResetStart = 3,
    GavexAdptEvt_ResetEnd = 4,
    GavexAdptEvt_AdapterUnbound = 5,
    GavexAdptEvt_SendPacketAck = 6,
};

// Results carried by an acknowledgement.
enum ImdSendPacketResult : uint32_t {
    ImdSendPacket_Written = 0,
    ImdSendPacket_Failed = 1,  // write error, or the link stopped
    ImdSendPacket_TimedOut = 4,
};

// The data of GavexAdptEvt_SendPacketAck (8 bytes).
struct ImdSendPacketAck {
    uint32_t packetId;
    uint32_t result;  // ImdSendPacketResult
};
static_assert(sizeof(ImdSendPacketAck) == 8);

// Implemented by the client: one per link, no reference counting. Pointers are valid only during
// the call. Calls come from the link's threads, under the link's listener lock for reading, so a
// listener must not register or unregister from inside a call.
class DRVLINK_INTERFACE IImdAdapterLinkListener {
public:
    virtual void OnLinkEapolPacket(const uint8_t* frame, unsigned length) = 0;
    virtual void OnLinkVendorLogData(const uint8_t* data, unsigned length) = 0;
    virtual void OnLinkAdapterEvent(int event, const void* data, unsigned length) = 0;
    virtual void OnLinkTrace(const char16_t* line) = 0;
    virtual void OnLinkIappPacket(const uint8_t* frame, unsigned length) = 0;

protected:
    ~IImdAdapterLinkListener() = default;
};

class DRVLINK_INTERFACE IImdAdapterLink : public IRefManage {
public:
    virtual bool Initialize() = 0;  // starts the receive and send threads
    virtual void UnInitialize() = 0;
    virtual void SetTraceLevel(int level, int driverLevel) = 0;
    virtual void RegisterListener(IImdAdapterLinkListener* listener) = 0;
    virtual bool UnregisterListener(IImdAdapterLinkListener* listener) = 0;
    virtual int SetImdRouting(unsigned mask) = 0;  // 0 or 1
    virtual ImdResult SetOid(unsigned oid, const void* data, unsigned length) = 0;
    virtual ImdResult GetOid(unsigned oid, void* data, unsigned* length) = 0;  // length in and out
    virtual int IssueEvent(int eventType, int unused1, int unused2) = 0;       // 0 or 1
    // Queues a copy of the frame for the send thread; the outcome arrives as an acknowledgement
    // unless the packet id is 0. 0 queued, 1 the link can no longer send, 2 bad frame.
    virtual int SendPacket(const uint8_t* frame, unsigned length, unsigned packetId) = 0;
    virtual void SetSendTimeout(unsigned ms) = 0;
    virtual void Configure(int value) = 0;
    virtual int SetEapolEtherTypes(const uint16_t* types, unsigned count) = 0;  // 0, 1 or 2

protected:
    ~IImdAdapterLink() = default;
};
