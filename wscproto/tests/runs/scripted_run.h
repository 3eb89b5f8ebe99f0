// One enrollee run against a scripted authenticator, with the library's internals (short timers).
#pragma once

#include "enrollee_setup.h"
#include "scripted_authenticator.h"
#include "supplicant.h"
#include "supplicant_main.h"

namespace wsctest {

constexpr char kPin[] = "12345670";
// Short protocol timers, so that the timeout rows end quickly.
constexpr ScTimerPlan kTimers{.retransmit = 200, .state = 1500, .overall = 20000};

// One run of an enrollee against the script; the run object and the root go with it.
class ScriptedRun {
public:
    ScriptedRun(Script script, const char* registrarPin, const ScTimerPlan& timers = kTimers)
        : m_authenticator(script, registrarPin, m_recorder) {
        m_root->AddRef();
        m_root->SetListener(&m_trace);
        m_root->SetTraceLevel(5);
        m_authenticator.SetTracer(m_root);
        m_supplicant = new CSupplicant(m_root, SuppMode_Enrollee, timers);
        m_supplicant->AddRef();
        m_supplicant->SetListener(&m_authenticator);
        EnrolleeInfo info = MakeEnrolleeInfo(kStationMac, kApMac, kPin);
        m_supplicant->SetEnrolleeInfo(&info);
    }
    ~ScriptedRun() {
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

    RunRecorder& Recorder() { return m_recorder; }
    TraceCapture& Trace() { return m_trace; }
    ScriptedAuthenticator& Authenticator() { return m_authenticator; }

private:
    RunRecorder m_recorder;
    TraceCapture m_trace;
    ScriptedAuthenticator m_authenticator;
    CSupplicantMain* m_root = new CSupplicantMain();
    CSupplicant* m_supplicant = nullptr;
};

}  // namespace wsctest
