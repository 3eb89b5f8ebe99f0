/*
 * Drives the enrollee's states from the first event to the reported result, on the state machine
 * thread. Once M1 is sent, AcceptMessage filters messages by nonce before HandleEvent passes them
 * to the handler for m_state. A handler validates the message against m_own and m_peer, sends the
 * next one and stores it as the answer to a repeated request. A refused M4, M6 or M8 leads to
 * StateSendNack, which holds back the result until the peer reacts or a timer fires. Failure is
 * the common exit, for success as well.
 */
#include "fsm_sc_enrollee.h"

#include "sc_net_io.h"
#include "win32/errors.h"

namespace {

constexpr bool kEnrollee = true;    // the own side in every ACK, NACK and DONE
constexpr bool kAsRegistrar = false;  // the identity this side sends

// A reply carries the identifier of the request it answers, which EAP keeps in one byte.
BYTE EapIdentifier(const CScMessage& message) { return static_cast<BYTE>(message.EapIdentifier()); }

bool IsMessage(INT event, const CScMessage* message, DWORD type) {
    return event == FsmEvt_Message && message->Type() == type;
}

}  // namespace

// Indexed by State, so the order must follow the enum. A state added there without a name here
// would give the trace a null string.
const WCHAR* const CFsmScEnrollee::kStateNames[StateCount] = {
    u"StateInit",
    u"StateConnecting",
    u"StateEapolStart",
    u"StateReqID",
    u"StateIDComplete",
    u"StateM1Complete",
    u"StateM3Complete",
    u"StateM5Complete",
    u"StateM7Complete",
    u"StateSendNack",
    u"StateFinished",
};

// No timer starts here; the overall timer is armed in OnInit, once the key pair exists.
CFsmScEnrollee::CFsmScEnrollee(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                               ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers)
    : CFsmSc(tracer, client, protocol, device, netIo, timers) {
    EnterState(StateInit, false);
}

CFsmScEnrollee::~CFsmScEnrollee() {
    // The thread runs this machine's handlers: it ends before this part of the object goes.
    Stop();
}

void CFsmScEnrollee::HandleEvent(INT event, CScMessage* message) {
    switch (m_state) {
    case StateInit:
        return OnInit(event, message);
    case StateConnecting:
        return OnConnecting(event, message);
    case StateEapolStart:
        return OnEapolStart(event, message);
    case StateReqID:
        return OnReqId(event, message);
    case StateIDComplete:
        return OnIdComplete(event, message);
    case StateM1Complete:
        return OnM1Complete(event, message);
    case StateM3Complete:
        return OnM3Complete(event, message);
    case StateM5Complete:
        return OnM5Complete(event, message);
    case StateM7Complete:
        return OnM7Complete(event, message);
    case StateSendNack:
        return OnSendNack(event, message);
    default:
        return Unhandled(message);
    }
}

// Before M1 is sent the peer cannot know the Enrollee Nonce, so earlier states take every message.
// This relies on the order of the enum. A discarded message is neither reported nor handled, and
// so does not restart the state timer.
bool CFsmScEnrollee::AcceptMessage(CScMessage& message) {
    if (m_state < StateIDComplete) return true;
    if (m_protocol.CheckNonce(KrlAttr_EnrolleeNonce, message, std::span<const BYTE, SC_NONCE_LEN>(m_own.Nonce.data(), SC_NONCE_LEN)) == S_OK) return true;
    m_tracer->Trace(SC_TRACE_INFO, u"Message discarded, Nonce does not match current conversation");
    return false;
}

// Passing true gives the new state a full interval, so the limit applies to each step and not to
// the sum of them.
void CFsmScEnrollee::EnterState(State state, bool restartTimers) {
    if (restartTimers) {
        KillTimer(FsmEvt_StateTimer);
        SetTimer(FsmEvt_StateTimer);
    }
    m_tracer->Trace(SC_TRACE_INFO, u"Entering FsmEnrollee state: %s", kStateNames[state]);
    m_state = state;
}

void CFsmScEnrollee::Failure(SuppResult code) {
    ReportResult(code);
    EnterState(StateFinished, false);
}

// Failure only reports its code and finishes, so it serves a good end too.
void CFsmScEnrollee::Success() { Failure(SuppResult_Success); }

void CFsmScEnrollee::Unhandled(CScMessage* message) {
    if (message == nullptr) return;  // events a state does not list are ignored
    m_tracer->Trace(SC_TRACE_INFO, u"Unhandled Message (%s), in State: %s", message->GetTypeName(),
                    kStateNames[m_state]);
}

// Used only before M1 is sent. The overall timer keeps counting across the reconnect.
void CFsmScEnrollee::ReturnToConnecting() {
    KillTimer(FsmEvt_RetransmitTimer);
    KillTimer(FsmEvt_StateTimer);
    EnterState(StateConnecting, false);
}

void CFsmScEnrollee::OnInit(INT event, CScMessage* message) {
    if (event != FsmEvt_Start) return Unhandled(message);
    // The key pair must exist before M1 is built, so without one the exchange ends at once.
    if (!BeginExchange()) {
        m_tracer->Trace(SC_TRACE_ERROR, u"CFsmScEnrollee: no key pair for the exchange");
        return Failure(SuppResult_Failure);
    }
    SetTimer(FsmEvt_OverallTimer);
    EnterState(StateConnecting, false);
}

void CFsmScEnrollee::OnConnecting(INT event, CScMessage* message) {
    if (event != FsmEvt_LinkUp) return Unhandled(message);
    // Both timers are armed here, so the state is entered without a restart.
    SetTimer(FsmEvt_RetransmitTimer);
    SetTimer(FsmEvt_StateTimer);
    m_netIo.SendEapolStart(m_device.WpsEapolStart);
    EnterState(StateEapolStart, false);
}

void CFsmScEnrollee::OnEapolStart(INT event, CScMessage* message) {
    if (IsMessage(event, message, ScMsg_EapRequestId)) {
        SetAnswer(m_netIo.SendIdentity(EapIdentifier(*message), kAsRegistrar));
        // Without this, an expiry would still be delivered in StateReqID, where EAPOL-Start is no
        // longer repeated.
        KillTimer(FsmEvt_RetransmitTimer);
        return EnterState(StateReqID, true);
    }
    switch (event) {
    case FsmEvt_RetransmitTimer:
        m_netIo.SendEapolStart(m_device.WpsEapolStart);
        // Only the one-shot retransmit timer is armed again; the state timer runs on and ends the
        // repeats.
        return SetTimer(FsmEvt_RetransmitTimer);
    case FsmEvt_StateTimer:
        return Failure(SuppResult_FailureTimeout);
    case FsmEvt_LinkDown:
        return ReturnToConnecting();
    default:
        return Unhandled(message);
    }
}

// This is the last state from which a lost link leads back to connecting; after M1 it ends the
// exchange.
void CFsmScEnrollee::OnReqId(INT event, CScMessage* message) {
    if (IsMessage(event, message, ScMsg_WscStart)) {
        SetAnswer(m_netIo.SendM1(EapIdentifier(*message), m_device, m_own, m_peer));
        return EnterState(StateIDComplete, true);
    }
    if (IsMessage(event, message, ScMsg_EapRequestId)) return ResendAnswer(EapIdentifier(*message));
    switch (event) {
    case FsmEvt_StateTimer:
        return Failure(SuppResult_FailureTimeout);
    case FsmEvt_LinkDown:
        return ReturnToConnecting();
    default:
        return Unhandled(message);
    }
}

// Only a valid M2 leaves this state for the next one. M2D and a rejected M2 do not restart the
// state timer, so a stream of them cannot prolong the wait.
void CFsmScEnrollee::OnIdComplete(INT event, CScMessage* message) {
    if (event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) return Failure(SuppResult_FailureTimeout);
    if (event != FsmEvt_Message) return;
    BYTE id = EapIdentifier(*message);
    switch (message->Type()) {
    case ScMsg_M2:
        if (m_protocol.ValidateMessageM2(m_device, m_own, m_peer, *message) == S_OK) {
            SetAnswer(m_netIo.SendM3(id, m_device, m_own, m_peer));
            // The stored answer is now M3, which a repeated M2 will get.
            return EnterState(StateM1Complete, true);
        }
        // A rejected M2 is acknowledged, and the machine keeps waiting for a good one.
        m_netIo.SendAck(id, kEnrollee, m_own, m_peer, false);
        return;
    case ScMsg_M2D:
        m_protocol.ValidateMessageM2D(m_own, m_peer, *message);
        m_netIo.SendAck(id, kEnrollee, m_own, m_peer, true);
        return;
    case ScMsg_EapFailure:
        return Failure(SuppResult_Failure);
    case ScMsg_WscStart:
        // The ACKs above are not stored, so the answer resent here is still M1.
        return ResendAnswer(id);
    default:
        return Unhandled(message);
    }
}

// True means the exchange is over and the caller must return at once. A lost link is reported as a
// timeout.
bool CFsmScEnrollee::OnPeerNack(INT event, CScMessage* message) {
    if (event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) {
        Failure(SuppResult_FailureTimeout);
        return true;
    }
    if (!IsMessage(event, message, ScMsg_WscNack)) return false;
    m_netIo.SendEapFailure(EapIdentifier(*message));
    Failure(SuppResult_Failure);
    return true;
}

// The caller runs the validator first, because it decrypts the settings that ReportReceived shows
// to the client, even for a refused message. `answer` is called only on S_OK, so nothing further
// is built on a message that failed.
template <class Answer>
void CFsmScEnrollee::ValidateAndAnswer(CScMessage& message, HRESULT result, Answer answer, State next) {
    ReportReceived(message, true);
    if (result == S_OK) {
        SetAnswer(answer(EapIdentifier(message)));
        return EnterState(next, true);
    }
    SendNack(message);
    // Example: M4 fails with SC_E_DEVICE_PASSWORD, the NACK goes out, the peer sends EAP-Failure,
    // and the client gets SuppResult_FailurePIN. Other errors keep the default,
    // SuppResult_Failure.
    if (result == SC_E_DEVICE_PASSWORD) m_pendingResult = SuppResult_FailurePIN;
    EnterState(StateSendNack, true);
}

// The state is named after the finished step: M3 is already sent and M4 is due. OnPeerNack goes
// first, as it takes the timer and link events that have no message.
void CFsmScEnrollee::OnM1Complete(INT event, CScMessage* message) {
    if (OnPeerNack(event, message) || event != FsmEvt_Message) return;
    if (message->Type() == ScMsg_M4) {
        HRESULT result = m_protocol.ValidateMessageM4(m_device, m_own, m_peer, *message);
        return ValidateAndAnswer(*message, result, [&](BYTE id) { return m_netIo.SendM5(id, m_device, m_own, m_peer); },
                                 StateM3Complete);
    }
    // A repeated M2 is not validated again, since that would derive the keys anew; the peer just
    // gets M3 once more.
    if (message->Type() == ScMsg_M2) return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}

// Same pattern one step on: M6 is answered with M7, and a repeated M4 gets M5 again.
void CFsmScEnrollee::OnM3Complete(INT event, CScMessage* message) {
    if (OnPeerNack(event, message) || event != FsmEvt_Message) return;
    if (message->Type() == ScMsg_M6) {
        HRESULT result = m_protocol.ValidateMessageM6(m_device, m_own, m_peer, *message);
        return ValidateAndAnswer(*message, result, [&](BYTE id) { return m_netIo.SendM7(id, m_device, m_own, m_peer); },
                                 StateM5Complete);
    }
    if (message->Type() == ScMsg_M4) return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}

void CFsmScEnrollee::OnM5Complete(INT event, CScMessage* message) {
    if (OnPeerNack(event, message) || event != FsmEvt_Message) return;
    // M8 has its own handler because the credentials must reach the client before WSC_DONE is
    // sent.
    if (message->Type() == ScMsg_M8) return OnM8(*message);
    if (message->Type() == ScMsg_M6) return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}

// The credentials are already delivered, so silence, a lost link and EAP-Failure, the normal end
// of a WSC exchange, all count as success.
void CFsmScEnrollee::OnM7Complete(INT event, CScMessage* message) {
    if (event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) return Success();
    if (event != FsmEvt_Message) return;
    if (message->Type() == ScMsg_EapFailure) return Success();
    if (message->Type() == ScMsg_M8) return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}

void CFsmScEnrollee::OnSendNack(INT event, CScMessage* message) {
    // The retransmit timer does not resend the NACK here; whichever timer fires first ends the
    // wait.
    if (event == FsmEvt_RetransmitTimer || event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) {
        return Failure(m_pendingResult);
    }
    if (event != FsmEvt_Message) return;
    DWORD type = message->Type();
    if (type == ScMsg_EapFailure) return Failure(m_pendingResult);
    if (type >= ScMsg_M1 && type <= ScMsg_M8) return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}

void CFsmScEnrollee::OnFinished(INT, CScMessage* message) { Unhandled(message); }

// Leaves the state change to the caller, which must enter StateSendNack so that the timer set here
// is understood as the end of the wait.
void CFsmScEnrollee::SendNack(CScMessage& message) {
    SetAnswer(m_netIo.SendNack(EapIdentifier(message), SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH, kEnrollee, m_own, m_peer));
    SetTimer(FsmEvt_RetransmitTimer);
}


void CFsmScEnrollee::OnM8(CScMessage& message) {
    HRESULT result = m_protocol.ValidateMessageM8(m_device, m_own, m_peer, message);
    ReportReceived(message, true);
    if (result != S_OK) {
        SendNack(message);
        return EnterState(StateSendNack, true);
    }
    // Read only after M8 has passed validation. The client gets a pointer into m_device, or null
    // with size 0 when there are no credentials.
    const ScBytes& credentials = m_device.Credentials;
    m_client->OnEvent(SuppEvent_CredentialsRaw, 0, credentials.empty() ? nullptr : credentials.data(),
                      static_cast<UINT>(credentials.size()));
    SetAnswer(m_netIo.SendDone(EapIdentifier(message), kEnrollee, m_own, m_peer));
    // The protocol result is still open here; OnM7Complete reports it when EAP ends.
    EnterState(StateM7Complete, true);
}
