/*
 * Runs the current state's handler for each event; states 4 to 8 have no case of their own and
 * fall through to the derived machine's OnExchange. A handler usually sends a frame, keeps it as
 * the answer for a repeated request, and then enters the next state. A run that ends, well or
 * badly, passes through Failure, which reports the result and leaves the machine in StateFinished.
 * Handlers run one event at a time on the machine's thread, so the state and the pending result
 * need no lock.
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

// The state names are kept by reference, so the array passed in must outlive the machine.
CFsmScEap::CFsmScEap(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                     ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers,
                     const WCHAR* machine, const ExchangeStateNames& exchangeStateNames,
                     bool ownIsEnrollee)
    : CFsmSc(tracer, client, protocol, device, netIo, timers),
      own_is_enrollee_(ownIsEnrollee),
      machine_(machine),
      exchange_state_names_(exchangeStateNames) {
    EnterState(StateInit, false);
}

void CFsmScEap::HandleEvent(INT event, CScMessage* message) {
    switch (state_) {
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

// A null entry sends the lookup to the derived machine's names: state 6 reads
// exchange_state_names_[6 - 4], its third name.
const WCHAR* CFsmScEap::StateName(int state) const {
    static const WCHAR* const kSharedNames[StateCount] = {
        u"StateInit",
        u"StateConnecting",
        u"StateEapolStart",
        u"StateReqID",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        u"StateSendNack",
        u"StateFinished",
    };
    return kSharedNames[state] != nullptr ? kSharedNames[state]
                                          : exchange_state_names_[state - kFirstExchangeState];
}

// Only timer 3 is restarted; timers 2 and 4 keep running unless the caller changes them.
void CFsmScEap::EnterState(int state, bool restartTimers) {
    if (restartTimers) {
        KillTimer(FsmEvt_StateTimer);
        SetTimer(FsmEvt_StateTimer);
    }
    tracer_->Trace(SC_TRACE_INFO, u"Entering %s state: %s", machine_, StateName(state));
    state_ = state;
}

void CFsmScEap::Failure(SuppResult code) {
    ReportResult(code);
    EnterState(StateFinished, false);
}

void CFsmScEap::Unhandled(const CScMessage* message) {
    if (message == nullptr)
        return;  // events a state does not list are ignored
    tracer_->Trace(SC_TRACE_INFO, u"Unhandled Message (%s), in State: %s", message->GetTypeName(),
                   StateName(state_));
}

// Timer 4 stays armed, so a link that keeps dropping cannot stretch the run past the overall
// limit. The nonce and key pair from OnInit are kept too.
void CFsmScEap::ReturnToConnecting() {
    KillTimer(FsmEvt_RetransmitTimer);
    KillTimer(FsmEvt_StateTimer);
    EnterState(StateConnecting, false);
}

void CFsmScEap::OnInit(INT event, CScMessage* message) {
    if (event != FsmEvt_Start)
        return Unhandled(message);
    if (!BeginExchange()) {
        tracer_->Trace(SC_TRACE_ERROR, u"%s: no key pair for the exchange", machine_);
        return Failure(SuppResult_Failure);
    }
    // Armed before OnStarted so that the wait for the link counts as well. Its expiry is handled
    // in Dispatch, which is why no state here lists it.
    SetTimer(FsmEvt_OverallTimer);
    OnStarted();
}

void CFsmScEap::OnConnecting(INT event, CScMessage* message) {
    if (event != FsmEvt_LinkUp)
        return Unhandled(message);
    SetTimer(FsmEvt_RetransmitTimer);
    SetTimer(FsmEvt_StateTimer);
    net_io_.SendEapolStart(device_.WpsEapolStart);
    EnterState(StateEapolStart, false);
}

void CFsmScEap::OnEapolStart(INT event, CScMessage* message) {
    if (IsMessage(event, message, ScMsg_EapRequestId)) {
        SetAnswer(net_io_.SendIdentity(EapIdentifier(*message), !own_is_enrollee_));
        // Without this, timer 2 would still be pending in the next state, which has no use for it.
        KillTimer(FsmEvt_RetransmitTimer);
        return EnterState(StateReqID, true);
    }
    switch (event) {
    case FsmEvt_RetransmitTimer:
        net_io_.SendEapolStart(device_.WpsEapolStart);
        // Timers fire once, so each resend arms timer 2 again, while timer 3 runs on. With the
        // default plan, EAPOL-Start is repeated after about 5 and 10 seconds and the wait ends at
        // about 15.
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
        if (message->Type() == ScMsg_EapRequestId)
            return ResendAnswer(EapIdentifier(*message));
        return OnFirstMessage(*message);
    case FsmEvt_StateTimer:
        return Failure(SuppResult_FailureTimeout);
    case FsmEvt_LinkDown:
        return ReturnToConnecting();
    default:
        return;
    }
}

// After true the run is already finished, so the caller must return without touching the event
// again.
bool CFsmScEap::OnPeerNack(INT event, CScMessage* message) {
    if (event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) {
        Failure(SuppResult_FailureTimeout);
        return true;
    }
    if (!IsMessage(event, message, ScMsg_WscNack))
        return false;
    net_io_.SendEapFailure(EapIdentifier(*message));
    // ResultOfPeerNack is evaluated before Failure changes the state, which an override may
    // consult to tell a wrong PIN from other refusals.
    Failure(ResultOfPeerNack(*message));
    return true;
}

bool CFsmScEap::CarriesOwnNonce(WORD attributeType, const CScMessage& message) {
    std::span<const BYTE, SC_NONCE_LEN> own(own_.Nonce.data(), SC_NONCE_LEN);
    if (protocol_.CheckNonce(attributeType, message, own) == S_OK)
        return true;
    tracer_->Trace(SC_TRACE_INFO, u"Message discarded, Nonce does not match current conversation");
    return false;
}

void CFsmScEap::Refuse(CScMessage& message, HRESULT result) {
    // Set before EndWithNack, which over UPnP reports the pending result immediately. Other errors
    // leave that result as it was.
    if (result == SC_E_DEVICE_PASSWORD)
        pending_result_ = SuppResult_FailurePIN;
    EndWithNack(message, SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH);
}

// Over UPnP nothing follows the NACK (there is no EAP to end): the pending result at once.
void CFsmScEap::EndWithNack(CScMessage& message, WORD configurationError) {
    SetAnswer(net_io_.SendNack(EapIdentifier(message), configurationError, own_is_enrollee_, own_,
                               peer_));
    if (device_.UseUpnp)
        return Failure(pending_result_);
    // Timer 2 resends nothing here: it shortens the wait, since OnSendNack ends on whichever timer
    // fires first, 5 seconds against 15 by default.
    SetTimer(FsmEvt_RetransmitTimer);
    EnterState(StateSendNack, true);
}

// The peer ends EAP, stays silent or drops the link: the pending result. A repeated request gets
// the NACK again.
void CFsmScEap::OnSendNack(INT event, CScMessage* message) {
    if (event == FsmEvt_RetransmitTimer || event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) {
        return Failure(pending_result_);
    }
    if (event != FsmEvt_Message)
        return;
    DWORD type = message->Type();
    if (type == ScMsg_EapFailure)
        return Failure(pending_result_);
    // The range test relies on M1 to M8 having consecutive type numbers. Resending leaves both
    // timers alone, so repeated requests cannot prolong the wait.
    if (type >= ScMsg_M1 && type <= ScMsg_M8)
        return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}
