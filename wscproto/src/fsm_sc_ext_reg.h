// The external registrar over UPnP: the access point relays its enrollees' messages as
// WLANEvents, and this machine answers each enrollee with M2 (M2D when it has no PIN or no
// settings to hand out), M4, M6 and M8 with the client's credentials, addressed by the MAC
// address the access point relayed it under. It serves one enrollee at a time and never finishes:
// after each result it waits for the next M1.
//
// A failure after M4 went out drops the PIN and withdraws the announcement: M4 and M6 each prove
// half of the PIN, so an enrollee that does not know it must not get further runs against it.
#pragma once

#include "fsm_sc.h"

class CFsmScExtReg : public CFsmSc {
public:
    CFsmScExtReg(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
                 ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers = ScTimerPlan());
    ~CFsmScExtReg() override;

private:
    enum State : int {
        StateInit = 0,
        StateStart,       // SetSelectedRegistrar sent, waiting for an M1
        StateM1Complete,  // M2 sent, waiting for M3
        StateM3Complete,  // M4 sent, waiting for M5
        StateM5Complete,  // M6 sent, waiting for M7
        StateM7Complete,  // M8 sent, waiting for WSC_DONE
        StateCount,
    };

    void HandleEvent(INT event, CScMessage* message) override;
    bool AcceptMessage(CScMessage& message) override;
    void Failure(SuppResult code) override;

    void EnterState(int state, bool restartTimers);
    void Unhandled(const CScMessage* message);
    void OnM1(CScMessage& message);
    void OnExchange(INT event, CScMessage* message);
    void OnM3(CScMessage& message);
    // M5 (`secondHalf` false) or M7.
    void OnSecretNonce(CScMessage& message, bool secondHalf);
    void OnDone();
    // The PIN goes and the access point hears that this registrar is no longer selected.
    void WithdrawPin();

    int state_ = StateInit;
    // The address the access point relayed the current enrollee's M1 under.
    BYTE enrollee_mac_[SC_MAC_LEN] = {};
};
