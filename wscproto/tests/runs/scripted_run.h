// One run against a scripted authenticator, with the library's internals (short timers).
#pragma once

#include "enrollee_setup.h"
#include "scripted_registrar.h"
#include "supplicant.h"
#include "supplicant_main.h"

#include <utility>

namespace wsctest {

constexpr char kPin[] = "12345670";
// Short protocol timers, so that the timeout rows end quickly.
constexpr ScTimerPlan kTimers{.retransmit = 200, .state = 1500, .overall = 20000};

// A run of the mode against the scripted peer `Peer`, made with its arguments and the recorder;
// the run object and the root go with it.
template <class Peer>
class ScriptedRunWith {
public:
    template <class... PeerArguments>
    ScriptedRunWith(SuppMode mode, const EnrolleeInfo& info, const ScTimerPlan& timers, PeerArguments&&... arguments)
        : m_authenticator(std::forward<PeerArguments>(arguments)..., m_recorder) {
        m_root->AddRef();
        m_root->SetListener(&m_trace);
        m_root->SetTraceLevel(5);
        m_authenticator.SetTracer(m_root);
        m_supplicant = new CSupplicant(m_root, mode, timers);
        m_supplicant->AddRef();
        m_supplicant->SetListener(&m_authenticator);
        m_supplicant->SetEnrolleeInfo(&info);
    }
    ~ScriptedRunWith() {
        Stop();
        m_supplicant->Release();
        m_root->Release();
    }

    void Start() {
        m_supplicant->StartProtocol();
        m_authenticator.Attach(m_supplicant);
        m_supplicant->LinkEvent(SuppLink_Up, nullptr, 0);
    }
    // Stops the run; no event arrives after it.
    void Stop() {
        m_supplicant->StopProtocol();
        m_authenticator.Detach();
    }

    ISupplicant* Supplicant() { return m_supplicant; }
    RunRecorder& Recorder() { return m_recorder; }
    TraceCapture& Trace() { return m_trace; }
    Peer& Authenticator() { return m_authenticator; }

private:
    RunRecorder m_recorder;
    TraceCapture m_trace;
    Peer m_authenticator;
    CSupplicantMain* m_root = new CSupplicantMain();
    CSupplicant* m_supplicant = nullptr;
};

// An enrollee run against the scripted registrar.
class ScriptedRun : public ScriptedRunWith<ScriptedRegistrar> {
public:
    ScriptedRun(Script script, const char* registrarPin, const ScTimerPlan& timers = kTimers)
        : ScriptedRunWith(SuppMode_Enrollee, MakeEnrolleeInfo(kStationMac, kApMac, kPin), timers, script,
                          registrarPin) {}
};

}  // namespace wsctest
