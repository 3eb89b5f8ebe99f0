// Base of the registration-protocol state machines: the run's two key-state records, a thread of
// its own that takes events from a queue one at a time, a timer thread with the three protocol
// timers, the reports of received messages and of the result, and the orderly stop.
//
// Threads: handlers, builders, validators and the key-state records run on the machine's own
// thread only. The client's thread calls Initialize and Stop; the timer thread and the client's
// receive thread only post to the queue, which is the one hand-over point.
#pragma once

#include "connection_listener.h"
#include "ref_ptr.h"
#include "sc_device_info.h"
#include "sc_key_state.h"
#include "sc_message.h"
#include "sc_protocol.h"
#include "tracer.h"

#include "wscproto/ISupplicant.h"

#include "runtime/counted_pointer.h"
#include "runtime/event_queue.h"
#include "runtime/os_thread.h"
#include "runtime/timer_thread.h"

#include <array>

class CScNetIo;

// Event numbers of a state machine.
enum FsmEvent : INT {
    FsmEvt_Start = 0,
    FsmEvt_Message = 1,
    FsmEvt_RetransmitTimer = 2,  // timer 2
    FsmEvt_StateTimer = 3,       // timer 3
    FsmEvt_OverallTimer = 4,     // timer 4
    FsmEvt_Quit = 5,
    FsmEvt_LinkUp = 6,
    FsmEvt_LinkDown = 7,
};

// Intervals of the three protocol timers, and how long a stop waits for the machine's thread
// before it says so, in ms.
struct ScTimerPlan {
    DWORD retransmit = 5000;  // timer 2
    DWORD state = 15000;      // timer 3: the time each state allows for the peer's next message
    DWORD overall = 120000;   // timer 4: the whole exchange
    DWORD stopWait = 15000;
    DWORD stopExtraWait = 5000;
};

// One posted event. A timer event carries the arming that fired, so that an event of a timer that
// was killed or re-armed meanwhile is recognised as stale.
struct ScFsmEvent {
    INT event;
    CScMessagePtr message;
    DWORD timerArming;
};

class CFsmSc : public ITimerListener, public IRunnable, public IConnectionListener {
public:
    // On the timer thread: posts the timer's event.
    void OnTimer(int timerArming) override;
    // The machine must be stopped (Stop) before it is deleted, since its thread calls the
    // derived machine's handlers.
    virtual ~CFsmSc();
    // On the client's thread, once: starts the thread and posts the start event.
    bool Initialize();
    // On the client's thread: ends the thread and waits for it, however long it takes, then
    // kills the timers and resets the key-state records. A second call returns at once.
    void Stop();

    DWORD Run() override;
    void OnMessage(CScMessage* message) override;
    void OnLinkEvent(int state) override;

protected:
    CFsmSc(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
           ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers);

    // The current state's handler: every event that the shared checks let through.
    virtual void HandleEvent(INT event, CScMessage* message) = 0;
    // False drops a received message unreported: it belongs to another conversation.
    virtual bool AcceptMessage(CScMessage& message) = 0;
    // Reports the code as the run's result and enters the machine's final state.
    virtual void Failure(SuppResult code) = 0;

    // Start of an exchange: both records reset, a new own nonce and key pair.
    bool BeginExchange();
    void SetTimer(int id);
    void KillTimer(int id);
    void KillAllTimers();
    void ReportReceived(CScMessage& message, bool decrypted);
    void ReportResult(SuppResult code);
    // Every event of the machine for the client goes through here, after a received message's
    // report that waits for its answer's frame (so the client's events keep their order).
    void ReportToClient(SuppEvent kind, INT code, const BYTE* data, UINT length);
    // The message that answered the request of the current state; a repeated request is answered
    // with it again, byte for byte, instead of a rebuilt message with new secrets.
    void SetAnswer(CScMessagePtr message) { answer_ = std::move(message); }
    void ResendAnswer(BYTE eapIdentifier);

    CScProtocol& protocol_;
    ScDeviceInfo& device_;
    ScKeyState own_;
    ScKeyState peer_;
    CScNetIo& net_io_;
    ITracer* tracer_;

private:
    void ReportReceivedAroundAnswer(const CScMessagePtr& message);
    void Post(INT event, CScMessage* message, DWORD timerArming);
    void Dispatch(const ScFsmEvent& event);
    // Consumes the arming of a timer event; false for a stale one.
    bool TakeTimerEvent(const ScFsmEvent& event);
    DWORD IntervalOf(int id) const;

    static constexpr int kTimerIds = 5;  // timers 2, 3 and 4 are used

    ISupplicantListener* client_;  // reached through ReportToClient
    ScTimerPlan timer_plan_;
    CTimerThread timers_;
    COSThread thread_;
    CEventQueue<CCountedPointer<ScFsmEvent>> queue_;
    // Current arming of each timer, 0 when it is not armed. Machine thread only (and Stop, once
    // the thread has ended).
    std::array<DWORD, kTimerIds> timer_arming_{};
    DWORD armings_ = 0;
    CScMessagePtr answer_;
};
