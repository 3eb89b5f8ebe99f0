// One registration-protocol run of wscproto (ISupplicant) and the client's callback table for it
// (ISupplicantListener), with the values that cross this boundary.
#pragma once

#include <win32/types.h>

struct GUID;
struct EnrolleeInfo;

// Role of a run, chosen at ISupplicantMain::CreateSupplicant. Any value other than 0 and 2 runs
// as SuppMode_ConfigAp.
enum SuppMode : INT {
    SuppMode_Enrollee = 0,  // join a network by PIN or push button
    SuppMode_ConfigAp = 1,  // registrar that reads or configures an access point
    SuppMode_ExtReg = 2,    // external registrar over UPnP
};

// First argument of ISupplicantListener::OnEvent.
enum SuppEvent : INT {
    SuppEvent_ProtocolResult = 1,     // code: SuppResult; no data
    SuppEvent_UpdateCredentials = 2,  // data: the settings a validated M7 carried, or none
    SuppEvent_CredentialsRaw = 3,     // data: the Credential attributes of a validated M8
    SuppEvent_MessageSent = 4,        // code: message type; data: its body, settings in plaintext
    SuppEvent_MessageReceived = 5,    // code: message type; data: its body or none
};

// Code of SuppEvent_ProtocolResult.
enum SuppResult : INT {
    SuppResult_Success = 1,
    SuppResult_Failure = 2,         // NACK or EAP failure from the peer, a message that failed
    SuppResult_FailurePIN = 3,      // the peer's device password does not match
    SuppResult_FailureTimeout = 4,  // a protocol timer ran out or the link went down
    SuppResult_WillSucceed = 5,     // access-point configuration: WSC_DONE received, ACK follows
};

// First argument of ISupplicant::LinkEvent.
enum SuppLink : INT {
    SuppLink_Up = 1,
    SuppLink_Down = 2,
    SuppLink_Unbound = 3,  // accepted and ignored
};

// Implemented by the client; not reference counted. Data and frames belong to wscproto and are
// valid only during the call. Both operations are called on the run's state-machine thread.
class ISupplicantListener {
public:
    virtual INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) = 0;
    // An Ethernet frame to transmit; the packet id only labels it. False when it was not sent.
    virtual bool SendPacket(const BYTE* frame, UINT length, UINT packetId) = 0;

protected:
    ~ISupplicantListener() = default;
};

// Operations answer 0 unless noted; 1 or 2 mean a refused or missing argument.
class ISupplicant {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;  // always E_NOTIMPL
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual INT SetListener(ISupplicantListener* listener) = 0;
    // Copies the record during the call.
    virtual INT SetEnrolleeInfo(const EnrolleeInfo* info) = 0;
    // 0 when a run started. Otherwise nothing runs: E_FAIL when the build has no state machine
    // for the mode, no connection could be opened for the device record or no thread started;
    // E_OUTOFMEMORY.
    virtual INT StartProtocol() = 0;
    // Waits for the run's thread; must not be called from inside a listener callback.
    virtual INT StopProtocol() = 0;
    virtual INT SetCredentials(const BYTE* data, UINT length) = 0;
    // An Ethernet frame including its 14-byte header; ignored unless a run is active.
    virtual INT PacketReceived(const BYTE* frame, UINT length) = 0;
    virtual INT LinkEvent(SuppLink state, const void* data, UINT length) = 0;
    // Message types 4 (M1) to 12 (M8); any other type answers 1.
    virtual INT SetMessageExtension(INT messageType, bool encryptedSettings, const BYTE* data,
                                    UINT length) = 0;
    virtual ~ISupplicant() = default;
};
