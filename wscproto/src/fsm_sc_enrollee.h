// The enrollee side of the registration protocol over EAP: wait for the link, start EAPOL, answer
// the identity request, exchange M1 to M8 with the access point's registrar, hand the credentials
// to the client and end with WSC_DONE. M-messages are never retransmitted by timer: a repeated
// request gets the last answer again. Only EAPOL-Start is repeated by timer.
#pragma once

#include "fsm_sc_eap.h"

class CFsmScEnrollee : public CFsmScEap {
public:
    CFsmScEnrollee(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                   ScDeviceInfo& device, CScNetIo& netIo,
                   const ScTimerPlan& timers = ScTimerPlan());
    ~CFsmScEnrollee() override;

private:
    // States 4 to 8; the others are the shared ones.
    enum State : int {
        StateIDComplete = 4,  // M1 sent, waiting for M2 or M2D
        StateM1Complete,      // M3 sent, waiting for M4
        StateM3Complete,      // M5 sent, waiting for M6
        StateM5Complete,      // M7 sent, waiting for M8
        StateM7Complete,      // WSC_DONE sent, waiting for the end of EAP
    };
    static ExchangeStateNames kStateNames;

    bool AcceptMessage(CScMessage& message) override;
    void OnFirstMessage(CScMessage& message) override;
    void OnExchange(INT event, CScMessage* message) override;

    void OnIdComplete(INT event, CScMessage* message);
    void OnM4(CScMessage& message);
    void OnM6(CScMessage& message);
    void OnM8(CScMessage& message);
    void OnM7Complete(INT event, CScMessage* message);
};
