/*
 * Runs the EAP steps that do not depend on the role: link up, EAPOL-Start, the identity request,
 * the closing NACK and the final result. HandleEvent picks a handler by m_state, and states
 * without a handler here go to OnExchange. Requests that get an answer store it through SetAnswer,
 * so a repeated request is served by ResendAnswer. Each ending goes through Failure, which reports
 * once and parks the machine in StateFinished.
 */
#include "fsm_sc_eap.h"

#include "sc_net_io.h"
#include "win32/errors.h"

namespace {

// The event is tested first because timer and link events carry a null message.
bool IsMessage(INT event, const CScMessage* message, DWORD type) {
    return event == FsmEvt_Message && message->Type() == type;
}

}  // namespace

CFsmScEap::CFsmScEap(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol, ScDeviceInfo& device,
                     CScNetIo& netIo, const ScTimerPlan& timers, const WCHAR* machine,
                     const ExchangeStateNames& exchangeStateNames, bool ownIsEnrollee)
    : CFsmSc(tracer, client, protocol, device, netIo, timers),
      m_ownIsEnrollee(ownIsEnrollee),
      m_machine(machine),
      m_exchangeStateNames(exchangeStateNames) {
    EnterState(StateInit, false);
}

// Dispatch has already dropped stale timer events and dealt with the overall timer. In
// StateFinished, late events are at most traced.
void CFsmScEap::HandleEvent(INT event, CScMessage* message) {
    switch (m_state) {
    case StateInit:
        return OnInit(event, message);
    case StateConnecting:
        return OnConnecting(event, message);
    case StateEapolStart:
        return OnEapolStart(event, message);
    case StateReqID:
        return OnReqId(event, message);
    case StateSendNack:
        return OnSendNack(event, message);
    case StateFinished:
        return Unhandled(message);
    default:
        return OnExchange(event, message);
    }
}

// The table is indexed by state number. Its null slots, 4 to 8, are the exchange states, whose
// names are looked up by their distance from kFirstExchangeState.
const WCHAR* CFsmScEap::StateName(int state) const {
    static const WCHAR* const kSharedNames[StateCount] = {
        u"StateInit", u"StateConnecting", u"StateEapolStart", u"StateReqID", nullptr, nullptr,
        nullptr,      nullptr,            nullptr,            u"StateSendNack", u"StateFinished",
    };
    return kSharedNames[state] != nullptr ? kSharedNames[state] : m_exchangeStateNames[state - kFirstExchangeState];
}

// With restartTimers the new state gets a full state interval; without it, running timers go on
// unchanged.
void CFsmScEap::EnterState(int state, bool restartTimers) {
    if (restartTimers) {
        KillTimer(FsmEvt_StateTimer);
        SetTimer(FsmEvt_StateTimer);
    }
    m_tracer->Trace(SC_TRACE_INFO, u"Entering %s state: %s", m_machine, StateName(state));
    m_state = state;
}

// ReportResult also disarms all timers, so an expiry still in the queue no longer matches its
// arming and cannot cause a second result.
void CFsmScEap::Failure(SuppResult code) {
    ReportResult(code);
    EnterState(StateFinished, false);
}

void CFsmScEap::Unhandled(const CScMessage* message) {
    if (message == nullptr) return;  // events a state does not list are ignored
    m_tracer->Trace(SC_TRACE_INFO, u"Unhandled Message (%s), in State: %s", message->GetTypeName(),
                    StateName(m_state));
}

// The overall timer is left running, so link drops do not extend the time allowed for the whole
// exchange.
void CFsmScEap::ReturnToConnecting() {
    KillTimer(FsmEvt_RetransmitTimer);
    KillTimer(FsmEvt_StateTimer);
    EnterState(StateConnecting, false);
}

void CFsmScEap::OnInit(INT event, CScMessage* message) {
    if (event != FsmEvt_Start) return Unhandled(message);
    if (!BeginExchange()) {
        m_tracer->Trace(SC_TRACE_ERROR, u"%s: no key pair for the exchange", m_machine);
        return Failure(SuppResult_Failure);
    }
    SetTimer(FsmEvt_OverallTimer);
    EnterState(StateConnecting, false);
}

// The retransmit timer paces the repeats of EAPOL-Start, while the state timer limits how long
// they go on.
void CFsmScEap::OnConnecting(INT event, CScMessage* message) {
    if (event != FsmEvt_LinkUp) return Unhandled(message);
    SetTimer(FsmEvt_RetransmitTimer);
    SetTimer(FsmEvt_StateTimer);
    m_netIo.SendEapolStart(m_device.WpsEapolStart);
    EnterState(StateEapolStart, false);
}

void CFsmScEap::OnEapolStart(INT event, CScMessage* message) {
    if (IsMessage(event, message, ScMsg_EapRequestId)) {
        SetAnswer(m_netIo.SendIdentity(EapIdentifier(*message), !m_ownIsEnrollee));
        KillTimer(FsmEvt_RetransmitTimer);
        return EnterState(StateReqID, true);
    }
    switch (event) {
    case FsmEvt_RetransmitTimer:
        m_netIo.SendEapolStart(m_device.WpsEapolStart);
        // Timers are one-shot, so each repeat arms the next. The state timer is not touched here
        // and ends the repeats.
        return SetTimer(FsmEvt_RetransmitTimer);
    case FsmEvt_StateTimer:
        return Failure(SuppResult_FailureTimeout);
    case FsmEvt_LinkDown:
        return ReturnToConnecting();
    default:
        return Unhandled(message);
    }
}

void CFsmScEap::OnReqId(INT event, CScMessage* message) {
    switch (event) {
    case FsmEvt_Message:
        // A repeated identity request means the answer may be lost; any other message opens the
        // exchange.
        if (message->Type() == ScMsg_EapRequestId) return ResendAnswer(EapIdentifier(*message));
        return OnFirstMessage(*message);
    case FsmEvt_StateTimer:
        return Failure(SuppResult_FailureTimeout);
    case FsmEvt_LinkDown:
        return ReturnToConnecting();
    default:
        return;
    }
}

// Returns true when the event ended the exchange; the machine is then in StateFinished and the
// caller must stop. On false the event is still the caller's.
bool CFsmScEap::OnPeerNack(INT event, CScMessage* message) {
    if (event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) {
        Failure(SuppResult_FailureTimeout);
        return true;
    }
    if (!IsMessage(event, message, ScMsg_WscNack)) return false;
    m_netIo.SendEapFailure(EapIdentifier(*message));
    Failure(ResultOfPeerNack(*message));
    return true;
}

bool CFsmScEap::CarriesOwnNonce(WORD attributeType, const CScMessage& message) {
    std::span<const BYTE, SC_NONCE_LEN> own(m_own.Nonce.data(), SC_NONCE_LEN);
    if (m_protocol.CheckNonce(attributeType, message, own) == S_OK) return true;
    m_tracer->Trace(SC_TRACE_INFO, u"Message discarded, Nonce does not match current conversation");
    return false;
}

// The peer sees the same configuration error for every result; only the code kept for the client
// differs. It is reported later, by OnSendNack.
void CFsmScEap::Refuse(CScMessage& message, HRESULT result) {
    if (result == SC_E_DEVICE_PASSWORD) m_pendingResult = SuppResult_FailurePIN;
    EndWithNack(message, SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
}

void CFsmScEap::EndWithNack(CScMessage& message, WORD configurationError) {
    SetAnswer(m_netIo.SendNack(EapIdentifier(message), configurationError, m_ownIsEnrollee, m_own, m_peer));
    // In StateSendNack this timer resends nothing: its expiry ends the wait for the peer's
    // reaction.
    SetTimer(FsmEvt_RetransmitTimer);
    EnterState(StateSendNack, true);
}

// The peer ends EAP, stays silent or drops the link: the pending result. A repeated request gets
// the NACK again.
void CFsmScEap::OnSendNack(INT event, CScMessage* message) {
    if (event == FsmEvt_RetransmitTimer || event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) {
        return Failure(m_pendingResult);
    }
    // Events such as link up have no message, so they must leave before Type() is read.
    if (event != FsmEvt_Message) return;
    DWORD type = message->Type();
    if (type == ScMsg_EapFailure) return Failure(m_pendingResult);
    if (type >= ScMsg_M1 && type <= ScMsg_M8) return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}
