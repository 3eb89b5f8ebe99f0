// The enrollee side of the registration protocol over EAP: wait for the link, start EAPOL, answer
// the identity request, exchange M1 to M8 with the access point's registrar, hand the credentials
// to the client and end with WSC_DONE. M-messages are never retransmitted by timer: a repeated
// request gets the last answer again. Only EAPOL-Start is repeated by timer.
#pragma once

#include "fsm_sc.h"

class CFsmScEnrollee : public CFsmSc {
public:
    CFsmScEnrollee(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol, ScDeviceInfo& device,
                   CScNetIo& netIo, const ScTimerPlan& timers = ScTimerPlan());
    ~CFsmScEnrollee() override;

private:
    enum State : int {
        StateInit,
        StateConnecting,  // waiting for link up
        StateEapolStart,  // EAPOL-Start sent, waiting for EAP Request/Identity
        StateReqID,       // identity sent, waiting for WSC_START
        StateIDComplete,  // M1 sent, waiting for M2 or M2D
        StateM1Complete,  // M3 sent, waiting for M4
        StateM3Complete,  // M5 sent, waiting for M6
        StateM5Complete,  // M7 sent, waiting for M8
        StateM7Complete,  // WSC_DONE sent, waiting for the end of EAP
        StateSendNack,    // WSC_NACK sent, waiting for the end
        StateFinished,    // result reported
        StateCount,
    };
    static const WCHAR* const kStateNames[StateCount];

    void HandleEvent(INT event, CScMessage* message) override;
    bool AcceptMessage(CScMessage& message) override;
    void Failure(SuppResult code) override;
    void Success();
    void EnterState(State state, bool restartTimers);
    void Unhandled(CScMessage* message);
    void ReturnToConnecting();

    void OnInit(INT event, CScMessage* message);
    void OnConnecting(INT event, CScMessage* message);
    void OnEapolStart(INT event, CScMessage* message);
    void OnReqId(INT event, CScMessage* message);
    void OnIdComplete(INT event, CScMessage* message);
    void OnM1Complete(INT event, CScMessage* message);
    void OnM3Complete(INT event, CScMessage* message);
    void OnM5Complete(INT event, CScMessage* message);
    void OnM7Complete(INT event, CScMessage* message);
    void OnSendNack(INT event, CScMessage* message);
    void OnFinished(INT event, CScMessage* message);

    // The shared steps of the states that wait for M4, M6 and M8.
    bool OnPeerNack(INT event, CScMessage* message);
    // `result` is the validator's; `answer` sends the next message with an EAP identifier.
    template <class Answer>
    void ValidateAndAnswer(CScMessage& message, HRESULT result, Answer answer, State next);
    void OnM8(CScMessage& message);
    void SendNack(CScMessage& message);

    State m_state = StateInit;
    // Reported when the NACK exchange ends.
    SuppResult m_pendingResult = SuppResult_Failure;
};
