#include "fsm_sc_enrollee.h"

#include "sc_net_io.h"

CFsmScEap::ExchangeStateNames CFsmScEnrollee::kStateNames = {
    u"StateIDComplete", u"StateM1Complete", u"StateM3Complete",
    u"StateM5Complete", u"StateM7Complete",
};

CFsmScEnrollee::CFsmScEnrollee(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                               ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers)
    : CFsmScEap(tracer, client, protocol, device, netIo, timers, u"FsmEnrollee", kStateNames,
                true) {}

CFsmScEnrollee::~CFsmScEnrollee() {
    // The thread runs this machine's handlers: it ends before this part of the object goes.
    Stop();
}

bool CFsmScEnrollee::AcceptMessage(CScMessage& message) {
    return CurrentState() < StateIDComplete || CarriesOwnNonce(KrlAttr_EnrolleeNonce, message);
}

void CFsmScEnrollee::OnFirstMessage(CScMessage& message) {
    if (message.Type() != ScMsg_WscStart)
        return Unhandled(&message);
    SetAnswer(net_io_.SendM1(EapIdentifier(message), device_, own_, peer_));
    EnterState(StateIDComplete, true);
}

void CFsmScEnrollee::OnExchange(INT event, CScMessage* message) {
    if (CurrentState() == StateIDComplete)
        return OnIdComplete(event, message);
    if (CurrentState() == StateM7Complete)
        return OnM7Complete(event, message);
    // States 5 to 7 wait for M4, M6 and M8; timer 3, link down and a WSC_NACK end each alike.
    if (OnPeerNack(event, message) || event != FsmEvt_Message)
        return;
    static constexpr AwaitedMessage<CFsmScEnrollee> kAwaited[] = {
        {ScMsg_M4, ScMsg_M2, &CFsmScEnrollee::OnM4},
        {ScMsg_M6, ScMsg_M4, &CFsmScEnrollee::OnM6},
        {ScMsg_M8, ScMsg_M6, &CFsmScEnrollee::OnM8},
    };
    OnAwaited(kAwaited[CurrentState() - StateM1Complete], *message);
}

void CFsmScEnrollee::OnIdComplete(INT event, CScMessage* message) {
    if (event == FsmEvt_StateTimer || event == FsmEvt_LinkDown)
        return Failure(SuppResult_FailureTimeout);
    if (event != FsmEvt_Message)
        return;
    BYTE id = EapIdentifier(*message);
    switch (message->Type()) {
    case ScMsg_M2: {
        HRESULT result = protocol_.ValidateMessageM2(device_, own_, peer_, *message);
        if (result == S_OK) {
            SetAnswer(net_io_.SendM3(id, device_, own_, peer_));
            return EnterState(StateM1Complete, true);
        }
        // No keys can come from a public value outside the group: the run cannot go on, and a
        // WSC_NACK tells the registrar so.
        if (result == SC_E_PEER_PUBLIC_KEY)
            return EndWithNack(*message, SC_CONFIG_ERROR_NONE);
        // Any other rejected M2 is acknowledged, and the machine keeps waiting for a good one.
        net_io_.SendAck(id, own_is_enrollee_, own_, peer_, false);
        return;
    }
    case ScMsg_M2D:
        protocol_.ValidateMessageM2D(own_, peer_, *message);
        net_io_.SendAck(id, own_is_enrollee_, own_, peer_, true);
        return;
    case ScMsg_EapFailure:
        return Failure(SuppResult_Failure);
    case ScMsg_WscStart:
        return ResendAnswer(id);
    default:
        return Unhandled(message);
    }
}

void CFsmScEnrollee::OnM4(CScMessage& message) {
    HRESULT result = protocol_.ValidateMessageM4(device_, own_, peer_, message);
    ReportReceived(message, true);
    AnswerOrRefuse(
        message, result, [&](BYTE id) { return net_io_.SendM5(id, device_, own_, peer_); },
        StateM3Complete);
}

void CFsmScEnrollee::OnM6(CScMessage& message) {
    HRESULT result = protocol_.ValidateMessageM6(device_, own_, peer_, message);
    ReportReceived(message, true);
    AnswerOrRefuse(
        message, result, [&](BYTE id) { return net_io_.SendM7(id, device_, own_, peer_); },
        StateM5Complete);
}

void CFsmScEnrollee::OnM7Complete(INT event, CScMessage* message) {
    if (event == FsmEvt_StateTimer || event == FsmEvt_LinkDown)
        return Success();
    if (event != FsmEvt_Message)
        return;
    if (message->Type() == ScMsg_EapFailure)
        return Success();
    if (message->Type() == ScMsg_M8)
        return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}

void CFsmScEnrollee::OnM8(CScMessage& message) {
    HRESULT result = protocol_.ValidateMessageM8(device_, own_, peer_, message);
    if (result != S_OK) {
        ReportReceived(message, true);
        return Refuse(message, result);
    }
    // Nothing the client does with M8 or the credential changes WSC_DONE: it goes out first, and
    // the client hears of both before it hears that WSC_DONE was sent.
    const ScBytes& credentials = device_.Credentials;
    SetAnswer(net_io_.SendDone(EapIdentifier(message), own_is_enrollee_, own_, peer_, [&] {
        ReportReceived(message, true);
        ReportToClient(SuppEvent_CredentialsRaw, 0,
                       credentials.empty() ? nullptr : credentials.data(),
                       static_cast<UINT>(credentials.size()));
    }));
    EnterState(StateM7Complete, true);
}
