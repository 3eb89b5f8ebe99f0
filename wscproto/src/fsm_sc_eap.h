// What the enrollee and the access-point configuration machines share: both run over EAP from
// link up, with the same first states (waiting for the link, EAPOL-Start, the identity) and the
// same last two (the end after a WSC_NACK this side sent, the result). This class holds the
// current state and its trace, those states' handlers, the pending result, and the steps that
// answer or refuse a validated message. The machine in between (states 4 to 8) is the derived
// machine's.
#pragma once

#include "fsm_sc.h"

class CFsmScEap : public CFsmSc {
protected:
    // The state indices both machines use; 4 to 8 are the derived machine's own.
    enum SharedState : int {
        StateInit = 0,
        StateConnecting = 1,  // waiting for link up
        StateEapolStart = 2,  // EAPOL-Start sent, waiting for EAP Request/Identity
        StateReqID = 3,       // identity sent, waiting for the first message of the exchange
        StateSendNack = 9,    // WSC_NACK sent, waiting for the end
        StateFinished = 10,   // result reported
        StateCount = 11,
    };
    static constexpr int kFirstExchangeState = 4;
    // Trace names of the derived machine's states 4 to 8.
    using ExchangeStateNames = const WCHAR* const[StateSendNack - kFirstExchangeState];

    // A message that one of states 4 to 8 waits for, the request before it (whose repeat gets the
    // last answer again) and the derived machine's handler of it.
    template <class Machine>
    struct AwaitedMessage {
        DWORD expected;
        DWORD repeated;
        void (Machine::*take)(CScMessage&);
    };

    // `machine` names the machine in its trace lines ("FsmEnrollee", "FsmConfigAp"); `ownIsEnrollee`
    // chooses the identity and the nonces of the ACK and NACK this side sends.
    CFsmScEap(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
              ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers,
              const WCHAR* machine, const ExchangeStateNames& exchangeStateNames,
              bool ownIsEnrollee);

    // States 3 to 8: the derived machine's handler of the message that state 3 waits for, and of
    // every event in states 4 to 8. A message it does not take goes back to Unhandled.
    virtual void OnFirstMessage(CScMessage& message) = 0;
    virtual void OnExchange(INT event, CScMessage* message) = 0;
    // The result of a WSC_NACK received from the peer while the exchange runs.
    virtual SuppResult ResultOfPeerNack(const CScMessage&) { return SuppResult_Failure; }
    // After the start event's exchange set-up: waits for the link.
    virtual void OnStarted() { EnterState(StateConnecting, false); }

    void EnterState(int state, bool restartTimers);
    void Failure(SuppResult code) override;
    void Success() { Failure(SuppResult_Success); }
    void Unhandled(const CScMessage* message);
    // Timer 3 or link down: failure 4. A WSC_NACK: an EAP failure goes back and the run fails with
    // ResultOfPeerNack. True when the event was one of these.
    bool OnPeerNack(INT event, CScMessage* message);
    // The awaited message goes to its handler; a repeat of the request before gets the last answer
    // again; anything else is unhandled.
    template <class Machine>
    void OnAwaited(const AwaitedMessage<Machine>& awaited, CScMessage& message);
    // After a validator: its `result` a success, sends the answer and enters `next`; otherwise
    // refuses the message.
    template <class Answer>
    void AnswerOrRefuse(CScMessage& message, HRESULT result, Answer answer, int next);
    // WSC_NACK with Configuration Error 18; a device-password failure makes the pending result the
    // PIN failure.
    void Refuse(CScMessage& message, HRESULT result);
    // Sends WSC_NACK with the code and waits for the end, which reports the pending result.
    void EndWithNack(CScMessage& message, WORD configurationError);

    // True when the message's nonce attribute of the type is the own nonce; otherwise the message
    // belongs to another conversation, which is traced.
    bool CarriesOwnNonce(WORD attributeType, const CScMessage& message);

    int CurrentState() const { return state_; }
    void SetPendingResult(SuppResult result) { pending_result_ = result; }

    static BYTE EapIdentifier(const CScMessage& message) {
        return static_cast<BYTE>(message.EapIdentifier());
    }

    const bool own_is_enrollee_;

private:
    void HandleEvent(INT event, CScMessage* message) override;
    void OnInit(INT event, CScMessage* message);
    void OnConnecting(INT event, CScMessage* message);
    void OnEapolStart(INT event, CScMessage* message);
    void OnReqId(INT event, CScMessage* message);
    void OnSendNack(INT event, CScMessage* message);
    void ReturnToConnecting();
    const WCHAR* StateName(int state) const;

    const WCHAR* const machine_;
    const ExchangeStateNames& exchange_state_names_;
    int state_ = StateInit;
    // Reported when the NACK exchange ends: a failure after a refused message, success after the
    // NACK that ends a run with nothing to send.
    SuppResult pending_result_ = SuppResult_Failure;
};

template <class Machine>
void CFsmScEap::OnAwaited(const AwaitedMessage<Machine>& awaited, CScMessage& message) {
    if (message.Type() == awaited.repeated)
        return ResendAnswer(EapIdentifier(message));
    if (message.Type() != awaited.expected)
        return Unhandled(&message);
    (static_cast<Machine*>(this)->*awaited.take)(message);
}

template <class Answer>
void CFsmScEap::AnswerOrRefuse(CScMessage& message, HRESULT result, Answer answer, int next) {
    if (result != S_OK)
        return Refuse(message, result);
    SetAnswer(answer(EapIdentifier(message)));
    EnterState(next, true);
}
