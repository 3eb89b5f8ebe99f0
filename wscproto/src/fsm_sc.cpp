#include "fsm_sc.h"

#include "sc_net_io.h"

#include "win32/com_apartment.h"

#include <openssl/crypto.h>

namespace {

// A timer's arming is passed to the timer thread as its id: the arming count above, the timer id
// in the low three bits.
constexpr DWORD kTimerIdBits = 3;
constexpr DWORD kTimerIdMask = (1u << kTimerIdBits) - 1;

bool IsTimerEvent(INT event) {
    return event >= FsmEvt_RetransmitTimer && event <= FsmEvt_OverallTimer;
}

}  // namespace

CFsmSc::CFsmSc(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol,
               ScDeviceInfo& device, CScNetIo& netIo, const ScTimerPlan& timers)
    : protocol_(protocol),
      device_(device),
      net_io_(netIo),
      tracer_(tracer),
      client_(client),
      timer_plan_(timers) {
    InitKeyState(own_);
    InitKeyState(peer_);
    timers_.Start();
}

CFsmSc::~CFsmSc() {
    Stop();
    timers_.Stop();
    ReleaseKeyState(own_);
    ReleaseKeyState(peer_);
}

bool CFsmSc::Initialize() {
    tracer_->Trace(SC_TRACE_DETAIL, u"CFsmSc::Initialize()");
    bool started = thread_.Start(this);
    Post(FsmEvt_Start, nullptr, 0);
    return started;
}

void CFsmSc::Stop() {
    queue_.Clear();
    Post(FsmEvt_Quit, nullptr, 0);
    if (!thread_.Wait(timer_plan_.stopWait)) {
        tracer_->Trace(SC_TRACE_DETAIL,
                       u"CFsmSc::Stop(): the state machine thread has not ended after %u ms",
                       timer_plan_.stopWait);
        if (!thread_.Wait(timer_plan_.stopExtraWait)) {
            // Its handler is stuck in a callback. Freeing what it uses would crash it later, so the
            // stop waits for it.
            tracer_->Trace(SC_TRACE_ERROR,
                           u"CFsmSc::Stop(): the state machine thread still runs; waiting for it");
            thread_.Wait(INFINITE);
        }
    }
    queue_.Clear();
    KillAllTimers();
    ResetKeyState(own_);
    ResetKeyState(peer_);
    answer_.Reset();
}

DWORD CFsmSc::Run() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    tracer_->Trace(SC_TRACE_DETAIL, u"Entering CFsmSc::Run()");
    for (;;) {
        CCountedPointer<ScFsmEvent> event;
        if (queue_.Wait(event, INFINITE) != queue_.kTaken || !event)
            continue;
        if (event->event == FsmEvt_Quit)
            break;
        Dispatch(*event);
    }
    tracer_->Trace(SC_TRACE_INFO, u"Exiting FSM::Run()");
    CoUninitialize();
    // The builders and validators used OpenSSL on this thread. Its per-thread state goes now,
    // before the thread's end is signalled: OpenSSL's own thread-exit hook would run after that,
    // unordered with a process-wide clean-up that the waiting owner may already have reached.
    OPENSSL_thread_stop();
    return 0;
}

void CFsmSc::Dispatch(const ScFsmEvent& event) {
    if (IsTimerEvent(event.event) && !TakeTimerEvent(event))
        return;
    if (event.event == FsmEvt_OverallTimer) {
        Failure(SuppResult_FailureTimeout);
        return;
    }
    if (event.event == FsmEvt_Message) {
        if (!AcceptMessage(*event.message))
            return;
        ReportReceivedAroundAnswer(event.message);
    }
    HandleEvent(event.event, event.message.get());
    net_io_.RunHeldReport();
}

// The client's reaction to a received M3 to M7 may give the next message extra attributes, so
// these are reported before the handler builds its answer. Nothing the client does with any other
// message changes the answer: its report waits until the answer's frame is out (and comes before
// the answer's own sent report), or until the handler has ended without sending.
void CFsmSc::ReportReceivedAroundAnswer(const CScMessagePtr& message) {
    const DWORD type = message->Type();
    if (type >= ScMsg_M3 && type <= ScMsg_M7) {
        ReportReceived(*message, false);
        return;
    }
    net_io_.HoldReport([this, message] { ReportReceived(*message, false); });
}

bool CFsmSc::TakeTimerEvent(const ScFsmEvent& event) {
    DWORD& arming = timer_arming_[static_cast<size_t>(event.event)];
    if (arming != event.timerArming) {
        tracer_->Trace(SC_TRACE_DETAIL, u"*********Ignoring TimeOut: %i, the timer was killed",
                       event.event);
        return false;
    }
    arming = 0;  // a one-shot timer that fired is no longer armed
    return true;
}

void CFsmSc::Post(INT event, CScMessage* message, DWORD timerArming) {
    queue_.Post(
        CCountedPointer<ScFsmEvent>(new ScFsmEvent{event, CScMessagePtr(message), timerArming}));
}

void CFsmSc::OnTimer(int timerArming) {
    DWORD arming = static_cast<DWORD>(timerArming);
    INT id = static_cast<INT>(arming & kTimerIdMask);
    Post(id, nullptr, arming);
    tracer_->Trace(SC_TRACE_DETAIL, u"*********Posting TimeOut: %i, ", id);
}

void CFsmSc::OnMessage(CScMessage* message) {
    Post(FsmEvt_Message, message, 0);
}

void CFsmSc::OnLinkEvent(int state) {
    if (state == SuppLink_Up) {
        Post(FsmEvt_LinkUp, nullptr, 0);
    } else if (state == SuppLink_Down) {
        Post(FsmEvt_LinkDown, nullptr, 0);
    }
}

DWORD CFsmSc::IntervalOf(int id) const {
    switch (id) {
    case FsmEvt_RetransmitTimer:
        return timer_plan_.retransmit;
    case FsmEvt_StateTimer:
        return timer_plan_.state;
    default:
        return timer_plan_.overall;
    }
}

void CFsmSc::SetTimer(int id) {
    if (!IsTimerEvent(id))
        return;
    DWORD& arming = timer_arming_[static_cast<size_t>(id)];
    // One arming per timer: setting it again replaces the old one, whose event would be stale.
    if (arming != 0)
        timers_.KillTimer(this, static_cast<int>(arming));
    arming = (++armings_ << kTimerIdBits) | static_cast<DWORD>(id);
    timers_.SetTimer(this, static_cast<int>(arming), IntervalOf(id), true);
    tracer_->Trace(SC_TRACE_DETAIL, u"*********Set Timer: %i ", id);
}

void CFsmSc::KillTimer(int id) {
    if (IsTimerEvent(id)) {
        DWORD& arming = timer_arming_[static_cast<size_t>(id)];
        if (arming != 0)
            timers_.KillTimer(this, static_cast<int>(arming));
        arming = 0;
    }
    tracer_->Trace(SC_TRACE_DETAIL, u"*********Kill Timer: %i ", id);
}

void CFsmSc::KillAllTimers() {
    timers_.ClearTimers();
    timer_arming_.fill(0);
    tracer_->Trace(SC_TRACE_DETAIL, u"*********Kill All Timers");
}

bool CFsmSc::BeginExchange() {
    return StartKeyExchange(own_, peer_);
}

void CFsmSc::ReportReceived(CScMessage& message, bool decrypted) {
    DWORD type = message.Type();
    if (type < ScMsg_M1 || type > ScMsg_M8) {
        ReportToClient(SuppEvent_MessageReceived, static_cast<INT>(type), nullptr, 0);
        return;
    }
    // M4 to M8 are reported once their validator has decrypted the settings.
    if (type >= ScMsg_M4 && !decrypted)
        return;
    ScBytes body;
    message.GetBodyWithPlainSettings(body);
    ReportToClient(SuppEvent_MessageReceived, static_cast<INT>(type),
                   body.empty() ? nullptr : body.data(), static_cast<UINT>(body.size()));
}

void CFsmSc::ReportToClient(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    net_io_.RunHeldReport();
    client_->OnEvent(kind, code, data, length);
}

void CFsmSc::ReportResult(SuppResult code) {
    net_io_.RunHeldReport();  // the message that ends the run is reported while its timers run
    KillAllTimers();
    tracer_->Trace(SC_TRACE_INFO,
                   code == SuppResult_Success ? u"Protocol SUCCESS" : u"Protocol FAILURE");
    ReportToClient(SuppEvent_ProtocolResult, code, nullptr, 0);
}

void CFsmSc::ResendAnswer(BYTE eapIdentifier) {
    if (answer_)
        net_io_.SendMessage(*answer_, eapIdentifier);
}
