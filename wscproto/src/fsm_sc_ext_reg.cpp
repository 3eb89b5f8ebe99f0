#include "fsm_sc_ext_reg.h"

#include "sc_net_io.h"
#include "win32/errors.h"

#include <cstring>

namespace {

const WCHAR* const kStateNames[] = {
    u"StateInit",       u"StateStart",      u"StateM1Complete",
    u"StateM3Complete", u"StateM5Complete", u"StateM7Complete",
};

constexpr BYTE kEapIdentifier = 0;

}  // namespace

CFsmScExtReg::CFsmScExtReg(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                           ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers)
    : CFsmSc(tracer, client, protocol, device, netIo, timers) {
    EnterState(StateInit, false);
}

CFsmScExtReg::~CFsmScExtReg() {
    // The thread runs this machine's handlers: it ends before this part of the object goes.
    Stop();
}

void CFsmScExtReg::EnterState(int state, bool restartTimers) {
    if (restartTimers) {
        KillTimer(FsmEvt_RetransmitTimer);
        KillTimer(FsmEvt_StateTimer);
        SetTimer(FsmEvt_RetransmitTimer);
        SetTimer(FsmEvt_StateTimer);
    }
    tracer_->Trace(SC_TRACE_INFO, u"Entering FsmExtReg state: %s", kStateNames[state]);
    state_ = state;
}

void CFsmScExtReg::Unhandled(const CScMessage* message) {
    if (message != nullptr) {
        tracer_->Trace(SC_TRACE_INFO, u"Unhandled Message (%s), in State: %s",
                       message->GetTypeName(), kStateNames[state_]);
    }
}

// While an exchange runs, only the enrollee being served and only messages of this exchange.
bool CFsmScExtReg::AcceptMessage(CScMessage& message) {
    if (state_ < StateM1Complete)
        return true;
    if (std::memcmp(message.MacAddress(), enrollee_mac_, SC_MAC_LEN) != 0) {
        tracer_->Trace(SC_TRACE_INFO,
                       u"Message discarded, mac address does not match current conversation");
        return false;
    }
    std::span<const BYTE, SC_NONCE_LEN> own(own_.Nonce.data(), SC_NONCE_LEN);
    if (protocol_.CheckNonce(KrlAttr_RegistrarNonce, message, own) != S_OK) {
        tracer_->Trace(SC_TRACE_INFO,
                       u"Message discarded, Nonce does not match current conversation");
        return false;
    }
    return true;
}

void CFsmScExtReg::HandleEvent(INT event, CScMessage* message) {
    switch (state_) {
    case StateInit:
        if (event != FsmEvt_Start)
            return Unhandled(message);
        net_io_.SendSetSelectedRegistrar(device_);
        return EnterState(StateStart, false);
    case StateStart:
        if (event != FsmEvt_Message)
            return;
        if (message->Type() != ScMsg_M1)
            return Unhandled(message);
        return OnM1(*message);
    default:
        return OnExchange(event, message);
    }
}

// Every M1 here starts a fresh exchange. The answer goes to the address the access point relayed
// the M1 under; the M1's own MAC Address attribute stays the one the keys are derived with.
void CFsmScExtReg::OnM1(CScMessage& message) {
    if (!BeginExchange()) {
        tracer_->Trace(SC_TRACE_ERROR, u"FsmExtReg: no key pair for the exchange");
        return;
    }
    if (protocol_.ValidateMessageM1(device_, own_, peer_, message) != S_OK)
        return;
    net_io_.SetPeerMac(message.MacAddress());
    // Without a PIN there is no exchange; without settings an M8 would hand out nothing.
    if (device_.DevicePassword.empty() || device_.Credentials.empty()) {
        net_io_.SendM2D(kEapIdentifier, device_, own_, peer_);
        return;
    }
    std::memcpy(enrollee_mac_, message.MacAddress(), SC_MAC_LEN);
    SetAnswer(net_io_.SendM2(kEapIdentifier, device_, own_, peer_));
    EnterState(StateM1Complete, false);
    SetTimer(FsmEvt_RetransmitTimer);
    SetTimer(FsmEvt_StateTimer);
    SetTimer(FsmEvt_OverallTimer);
}

void CFsmScExtReg::OnExchange(INT event, CScMessage* message) {
    switch (event) {
    case FsmEvt_RetransmitTimer:
        // The same bytes again: a rebuilt message would carry new secret nonces.
        ResendAnswer(kEapIdentifier);
        return SetTimer(FsmEvt_RetransmitTimer);
    case FsmEvt_StateTimer:
        return Failure(SuppResult_FailureTimeout);
    case FsmEvt_Message:
        break;
    default:
        return;
    }
    static constexpr DWORD kAwaited[] = {ScMsg_M3, ScMsg_M5, ScMsg_M7, ScMsg_WscDone};
    DWORD type = message->Type();
    if (type == ScMsg_WscNack)
        return Failure(SuppResult_Failure);
    if (type != kAwaited[state_ - StateM1Complete])
        return Unhandled(message);
    switch (state_) {
    case StateM1Complete:
        return OnM3(*message);
    case StateM3Complete:
        return OnSecretNonce(*message, false);
    case StateM5Complete:
        return OnSecretNonce(*message, true);
    default:
        return OnDone();
    }
}

void CFsmScExtReg::OnM3(CScMessage& message) {
    if (protocol_.ValidateMessageM3(device_, own_, peer_, message) != S_OK)
        return Failure(SuppResult_Failure);
    SetAnswer(net_io_.SendM4(kEapIdentifier, device_, own_, peer_));
    EnterState(StateM3Complete, true);
}

// M5 and M7 reveal the enrollee's secret nonces, one half of the PIN each: a mismatch is a wrong
// PIN. M6 answers M5, M8 (with the settings) answers M7.
void CFsmScExtReg::OnSecretNonce(CScMessage& message, bool secondHalf) {
    HRESULT result = secondHalf ? protocol_.ValidateMessageM7(device_, own_, peer_, message)
                                : protocol_.ValidateMessageM5(device_, own_, peer_, message);
    ReportReceived(message, true);
    if (result != S_OK)
        return Failure(result == SC_E_DEVICE_PASSWORD ? SuppResult_FailurePIN : SuppResult_Failure);
    SetAnswer(secondHalf ? net_io_.SendM8(kEapIdentifier, device_, own_, peer_)
                         : net_io_.SendM6(kEapIdentifier, device_, own_, peer_));
    EnterState(secondHalf ? StateM7Complete : StateM5Complete, true);
}

// The PIN served its one enrollee: later M1s get M2D until the client starts a run with a new one.
void CFsmScExtReg::OnDone() {
    ReportResult(SuppResult_Success);
    WithdrawPin();
    EnterState(StateStart, false);
}

void CFsmScExtReg::Failure(SuppResult code) {
    bool pinProved = state_ >= StateM3Complete;
    ReportResult(code);
    if (pinProved)
        WithdrawPin();
    EnterState(StateStart, false);
}

void CFsmScExtReg::WithdrawPin() {
    SetAnswer({});
    if (device_.DevicePassword.empty())
        return;
    SecureWipe(device_.DevicePassword.data(), device_.DevicePassword.size());
    device_.DevicePassword.clear();
    tracer_->Trace(SC_TRACE_INFO, u"FsmExtReg: PIN dropped; no longer the selected registrar");
    net_io_.SendSetSelectedRegistrar(device_);
}
