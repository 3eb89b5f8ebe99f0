#include "fsm_sc_config_ap.h"

#include "sc_net_io.h"
#include "tlv_reader.h"

namespace {

// The settings of a configured access point from the plaintext of its M7: every attribute but
// the two that belong to this exchange, its second secret nonce and the Key Wrap Authenticator.
// M8 built from them carries neither back.
ScBytes ApSettingsOf(ByteSpan plain) {
    ScBytes settings;
    TlvWalker walker(plain);
    TlvView tlv;
    while (walker.Next(tlv)) {
        if (tlv.type == KrlAttr_E_SNonce2 || tlv.type == KrlAttr_KeyWrapAuthenticator)
            continue;
        ByteSpan whole = plain.subspan(tlv.offset, tlv.TotalLength());
        settings.insert(settings.end(), whole.begin(), whole.end());
    }
    return settings;
}

}  // namespace

CFsmScEap::ExchangeStateNames CFsmScConfigAp::kStateNames = {
    u"StateIDComplete", u"StateM2Complete", u"StateM4Complete", u"StateM6Complete", u"StateSendAck",
};

CFsmScConfigAp::CFsmScConfigAp(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                               ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers)
    : CFsmScEap(tracer, client, protocol, device, netIo, timers, u"FsmConfigAp", kStateNames,
                false) {}

CFsmScConfigAp::~CFsmScConfigAp() {
    // The thread runs this machine's handlers: it ends before this part of the object goes.
    Stop();
}

// Over UPnP there is no link and no identity: the access point's answer to GetDeviceInfo is its M1.
void CFsmScConfigAp::OnStarted() {
    if (!device_.UseUpnp)
        return CFsmScEap::OnStarted();
    SetTimer(FsmEvt_StateTimer);
    net_io_.SendGetDeviceInfo();
    EnterState(StateReqID, false);
}

bool CFsmScConfigAp::AcceptMessage(CScMessage& message) {
    if (message.Type() == ScMsg_M1)
        return IsAccessPointM1(message);
    return CurrentState() < StateIDComplete || CarriesOwnNonce(KrlAttr_RegistrarNonce, message);
}

// Over UPnP the connection takes no relayed message, and M1 is GetDeviceInfo's answer, taken only
// while it is awaited; the peer address there is no adapter's, so it is not compared. The EAP
// transport takes frames from the access point only, whose M1 may name another of its MAC
// addresses (an access point with several networks). Once an M1 is taken, only a repeat of it
// (the same Enrollee Nonce) belongs to this conversation.
bool CFsmScConfigAp::IsAccessPointM1(const CScMessage& message) {
    if (device_.UseUpnp) {
        if (CurrentState() == StateReqID)
            return true;
        tracer_->Trace(SC_TRACE_INFO, u"Message discarded, M1 is only the answer to GetDeviceInfo");
        return false;
    }
    BYTE nonce[SC_NONCE_LEN];
    if (CurrentState() < StateIDComplete ||
        (ReadFixed(message.Body(), KrlAttr_EnrolleeNonce, nonce) &&
         SecureEqual(nonce, peer_.Nonce))) {
        return true;
    }
    tracer_->Trace(SC_TRACE_INFO, u"Message discarded, Nonce does not match current conversation");
    return false;
}

void CFsmScConfigAp::OnFirstMessage(CScMessage& message) {
    if (message.Type() != ScMsg_M1)
        return Unhandled(&message);
    HRESULT result = protocol_.ValidateMessageM1(device_, own_, peer_, message);
    AnswerOrRefuse(
        message, result, [&](BYTE id) { return net_io_.SendM2(id, device_, own_, peer_); },
        StateIDComplete);
}

void CFsmScConfigAp::OnExchange(INT event, CScMessage* message) {
    if (CurrentState() == StateSendAck)
        return OnSendAck(event, message);
    // States 4 to 7 wait for M3, M5, M7 and WSC_DONE; timer 3, link down and a WSC_NACK end each
    // alike, and a repeat of the request before gets the last answer again.
    if (OnPeerNack(event, message) || event != FsmEvt_Message)
        return;
    static constexpr AwaitedMessage<CFsmScConfigAp> kAwaited[] = {
        {ScMsg_M3, ScMsg_M1, &CFsmScConfigAp::OnM3},
        {ScMsg_M5, ScMsg_M3, &CFsmScConfigAp::OnM5},
        {ScMsg_M7, ScMsg_M5, &CFsmScConfigAp::OnM7},
        {ScMsg_WscDone, ScMsg_M7, &CFsmScConfigAp::OnDone},
    };
    OnAwaited(kAwaited[CurrentState() - StateIDComplete], *message);
}

// The access point checks the registrar's proof of its PIN in M4 and M6; its WSC_NACK with the
// device-password error in answer to either is a wrong PIN.
SuppResult CFsmScConfigAp::ResultOfPeerNack(const CScMessage& nack) {
    BYTE error[2];
    bool provedPin = CurrentState() == StateM2Complete || CurrentState() == StateM4Complete;
    if (provedPin && ReadFixed(nack.Body(), KrlAttr_ConfigurationError, error) &&
        LoadU16(error) == SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH) {
        return SuppResult_FailurePIN;
    }
    return SuppResult_Failure;
}

void CFsmScConfigAp::OnM3(CScMessage& message) {
    HRESULT result = protocol_.ValidateMessageM3(device_, own_, peer_, message);
    AnswerOrRefuse(
        message, result, [&](BYTE id) { return net_io_.SendM4(id, device_, own_, peer_); },
        StateM2Complete);
}

void CFsmScConfigAp::OnM5(CScMessage& message) {
    HRESULT result = protocol_.ValidateMessageM5(device_, own_, peer_, message);
    ReportReceived(message, true);
    AnswerOrRefuse(
        message, result, [&](BYTE id) { return net_io_.SendM6(id, device_, own_, peer_); },
        StateM4Complete);
}

// The client hears of the access point's settings when M7 brought some (a configured access
// point), and of none otherwise; the buffer then keeps what the client set before the run. During
// the report the client may set the settings for M8, or none to end the run after M7.
void CFsmScConfigAp::OnM7(CScMessage& message) {
    ScBytes clientSettings;
    clientSettings.swap(device_.Credentials);
    // A configured access point's whole plaintext replaces the (now empty) buffer.
    HRESULT result = protocol_.ValidateMessageM7(device_, own_, peer_, message);
    ReportReceived(message, true);
    ScBytes received = ApSettingsOf(device_.Credentials);
    device_.Credentials = received.empty() ? std::move(clientSettings) : received;
    if (result != S_OK)
        return Refuse(message, result);

    tracer_->Trace(SC_TRACE_DETAIL, u"Sending current AP credentials to API");
    ReportToClient(SuppEvent_UpdateCredentials, 0, received.empty() ? nullptr : received.data(),
                   static_cast<UINT>(received.size()));
    if (device_.Credentials.empty()) {
        SetPendingResult(SuppResult_Success);
        return EndWithNack(message, SC_CONFIG_ERROR_SESSION_TIMEOUT);
    }
    SetAnswer(net_io_.SendM8(EapIdentifier(message), device_, own_, peer_));
    EnterState(StateM6Complete, true);
}

// Over UPnP WSC_DONE ends the run: there is no EAP to end.
void CFsmScConfigAp::OnDone(CScMessage& message) {
    if (device_.UseUpnp)
        return Success();
    ReportToClient(SuppEvent_ProtocolResult, SuppResult_WillSucceed, nullptr, 0);
    SetAnswer(net_io_.SendAck(EapIdentifier(message), own_is_enrollee_, own_, peer_, false));
    SetTimer(FsmEvt_RetransmitTimer);
    EnterState(StateSendAck, true);
}

// The access point ends EAP, stays silent or drops the link: it has its settings.
void CFsmScConfigAp::OnSendAck(INT event, CScMessage* message) {
    if (event == FsmEvt_RetransmitTimer || event == FsmEvt_StateTimer || event == FsmEvt_LinkDown) {
        return Success();
    }
    if (event != FsmEvt_Message)
        return;
    if (message->Type() == ScMsg_EapFailure)
        return Success();
    if (message->Type() == ScMsg_WscDone)
        return ResendAnswer(EapIdentifier(*message));
    Unhandled(message);
}
