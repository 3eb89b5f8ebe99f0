#include "fsm_sc.h"

#include "sc_net_io.h"

#include "win32/com_apartment.h"

#include <openssl/crypto.h>

namespace {

// A timer's arming is passed to the timer thread as its id: the arming count above, the timer id
// in the low three bits.
constexpr DWORD kTimerIdBits = 3;
constexpr DWORD kTimerIdMask = (1u << kTimerIdBits) - 1;

bool IsTimerEvent(INT event) { return event >= FsmEvt_RetransmitTimer && event <= FsmEvt_OverallTimer; }

}  // namespace

CFsmSc::CFsmSc(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol, ScDeviceInfo& device,
               CScNetIo& netIo, const ScTimerPlan& timers)
    : m_protocol(protocol),
      m_device(device),
      m_netIo(netIo),
      m_tracer(tracer),
      m_client(client),
      m_timerPlan(timers) {
    InitKeyState(m_own);
    InitKeyState(m_peer);
    m_timers.Start();
}

CFsmSc::~CFsmSc() {
    Stop();
    m_timers.Stop();
    ReleaseKeyState(m_own);
    ReleaseKeyState(m_peer);
}

bool CFsmSc::Initialize() {
    m_tracer->Trace(SC_TRACE_DETAIL, u"CFsmSc::Initialize()");
    bool started = m_thread.Start(this);
    Post(FsmEvt_Start, nullptr, 0);
    return started;
}

void CFsmSc::Stop() {
    m_queue.Clear();
    Post(FsmEvt_Quit, nullptr, 0);
    if (!m_thread.Wait(m_timerPlan.stopWait)) {
        m_tracer->Trace(SC_TRACE_DETAIL, u"CFsmSc::Stop(): the state machine thread has not ended after %u ms",
                        m_timerPlan.stopWait);
        if (!m_thread.Wait(m_timerPlan.stopExtraWait)) {
            // Its handler is stuck in a callback. Freeing what it uses would crash it later, so the
            // stop waits for it.
            m_tracer->Trace(SC_TRACE_ERROR, u"CFsmSc::Stop(): the state machine thread still runs; waiting for it");
            m_thread.Wait(INFINITE);
        }
    }
    m_queue.Clear();
    KillAllTimers();
    ResetKeyState(m_own);
    ResetKeyState(m_peer);
    m_answer.Reset();
}

DWORD CFsmSc::Run() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    m_tracer->Trace(SC_TRACE_DETAIL, u"Entering CFsmSc::Run()");
    for (;;) {
        CCountedPointer<ScFsmEvent> event;
        if (m_queue.Wait(event, INFINITE) != m_queue.kTaken || !event) continue;
        if (event->event == FsmEvt_Quit) break;
        Dispatch(*event);
    }
    m_tracer->Trace(SC_TRACE_INFO, u"Exiting FSM::Run()");
    CoUninitialize();
    // The builders and validators used OpenSSL on this thread. Its per-thread state goes now,
    // before the thread's end is signalled: OpenSSL's own thread-exit hook would run after that,
    // unordered with a process-wide clean-up that the waiting owner may already have reached.
    OPENSSL_thread_stop();
    return 0;
}

void CFsmSc::Dispatch(const ScFsmEvent& event) {
    if (IsTimerEvent(event.event) && !TakeTimerEvent(event)) return;
    if (event.event == FsmEvt_OverallTimer) {
        Failure(SuppResult_FailureTimeout);
        return;
    }
    if (event.event == FsmEvt_Message) {
        if (!AcceptMessage(*event.message)) return;
        ReportReceived(*event.message, false);
    }
    HandleEvent(event.event, event.message.get());
}

bool CFsmSc::TakeTimerEvent(const ScFsmEvent& event) {
    DWORD& arming = m_timerArming[static_cast<size_t>(event.event)];
    if (arming != event.timerArming) {
        m_tracer->Trace(SC_TRACE_DETAIL, u"*********Ignoring TimeOut: %i, the timer was killed", event.event);
        return false;
    }
    arming = 0;  // a one-shot timer that fired is no longer armed
    return true;
}

void CFsmSc::Post(INT event, CScMessage* message, DWORD timerArming) {
    m_queue.Post(CCountedPointer<ScFsmEvent>(new ScFsmEvent{event, CScMessagePtr(message), timerArming}));
}

void CFsmSc::OnTimer(int timerArming) {
    DWORD arming = static_cast<DWORD>(timerArming);
    INT id = static_cast<INT>(arming & kTimerIdMask);
    Post(id, nullptr, arming);
    m_tracer->Trace(SC_TRACE_DETAIL, u"*********Posting TimeOut: %i, ", id);
}

void CFsmSc::OnMessage(CScMessage* message) { Post(FsmEvt_Message, message, 0); }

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
        return m_timerPlan.retransmit;
    case FsmEvt_StateTimer:
        return m_timerPlan.state;
    default:
        return m_timerPlan.overall;
    }
}

void CFsmSc::SetTimer(int id) {
    if (!IsTimerEvent(id)) return;
    DWORD& arming = m_timerArming[static_cast<size_t>(id)];
    // One arming per timer: setting it again replaces the old one, whose event would be stale.
    if (arming != 0) m_timers.KillTimer(this, static_cast<int>(arming));
    arming = (++m_armings << kTimerIdBits) | static_cast<DWORD>(id);
    m_timers.SetTimer(this, static_cast<int>(arming), IntervalOf(id), true);
    m_tracer->Trace(SC_TRACE_DETAIL, u"*********Set Timer: %i ", id);
}

void CFsmSc::KillTimer(int id) {
    if (IsTimerEvent(id)) {
        DWORD& arming = m_timerArming[static_cast<size_t>(id)];
        if (arming != 0) m_timers.KillTimer(this, static_cast<int>(arming));
        arming = 0;
    }
    m_tracer->Trace(SC_TRACE_DETAIL, u"*********Kill Timer: %i ", id);
}

void CFsmSc::KillAllTimers() {
    m_timers.ClearTimers();
    m_timerArming.fill(0);
    m_tracer->Trace(SC_TRACE_DETAIL, u"*********Kill All Timers");
}

bool CFsmSc::BeginExchange() { return StartKeyExchange(m_own, m_peer); }

void CFsmSc::ReportReceived(CScMessage& message, bool decrypted) {
    DWORD type = message.Type();
    if (type < ScMsg_M1 || type > ScMsg_M8) {
        m_client->OnEvent(SuppEvent_MessageReceived, static_cast<INT>(type), nullptr, 0);
        return;
    }
    // M4 to M8 are reported once their validator has decrypted the settings.
    if (type >= ScMsg_M4 && !decrypted) return;
    ScBytes body;
    message.GetBodyWithPlainSettings(body);
    m_client->OnEvent(SuppEvent_MessageReceived, static_cast<INT>(type), body.empty() ? nullptr : body.data(),
                      static_cast<UINT>(body.size()));
}

void CFsmSc::ReportResult(SuppResult code) {
    KillAllTimers();
    m_tracer->Trace(SC_TRACE_INFO, code == SuppResult_Success ? u"Protocol SUCCESS" : u"Protocol FAILURE");
    m_client->OnEvent(SuppEvent_ProtocolResult, code, nullptr, 0);
}

void CFsmSc::ResendAnswer(BYTE eapIdentifier) {
    if (m_answer) m_netIo.SendMessage(*m_answer, eapIdentifier);
}
