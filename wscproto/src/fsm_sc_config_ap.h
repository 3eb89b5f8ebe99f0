// The registrar side of the registration protocol against an access point that acts as enrollee,
// over EAP with the access point's PIN: read its settings from M7, then give it new settings in
// M8, or, when the client leaves none, end the exchange after M7 with a WSC_NACK. As in the
// enrollee, a repeated request gets the last answer again, byte for byte.
#pragma once

#include "fsm_sc_eap.h"

class CFsmScConfigAp : public CFsmScEap {
public:
    CFsmScConfigAp(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                   ScDeviceInfo& device, CScNetIo& netIo,
                   const ScTimerPlan& timers = ScTimerPlan());
    ~CFsmScConfigAp() override;

private:
    // States 4 to 8; the others are the shared ones.
    enum State : int {
        StateIDComplete = 4,  // M2 sent, waiting for M3
        StateM2Complete,      // M4 sent, waiting for M5
        StateM4Complete,      // M6 sent, waiting for M7
        StateM6Complete,      // M8 sent, waiting for WSC_DONE
        StateSendAck,         // WSC_ACK sent, waiting for the end of EAP
    };
    static ExchangeStateNames kStateNames;

    void OnStarted() override;
    bool AcceptMessage(CScMessage& message) override;
    bool IsAccessPointM1(const CScMessage& message);
    void OnFirstMessage(CScMessage& message) override;
    void OnExchange(INT event, CScMessage* message) override;
    SuppResult ResultOfPeerNack(const CScMessage& nack) override;

    void OnM3(CScMessage& message);
    void OnM5(CScMessage& message);
    void OnM7(CScMessage& message);
    void OnDone(CScMessage& message);
    void OnSendAck(INT event, CScMessage* message);
};
