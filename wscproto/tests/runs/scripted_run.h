// One run against a scripted authenticator, with the library's internals (short timers).
#pragma once

#include "enrollee_setup.h"
#include "scripted_registrar.h"
#include "supplicant.h"
#include "supplicant_main.h"

#include <utility>

namespace wsctest {

constexpr char kPin[] = "12345670";
// Protocol timers longer than any wait of a test: a scripted run ends by its peer's messages,
// never by a timer that fell due before the peer's answer was handled (on a loaded machine the
// answer may take longer than any short interval). Tests of a timer shorten that one.
constexpr ScTimerPlan kTimers{.retransmit = 60000, .state = 60000, .overall = 120000};

// A run of the mode against the scripted peer `Peer`, made with its arguments and the recorder;
// the run object and the root go with it.
template <class Peer>
class ScriptedRunWith {
public:
    template <class... PeerArguments>
    ScriptedRunWith(SuppMode mode, const EnrolleeInfo& info, const ScTimerPlan& timers,
                    PeerArguments&&... arguments)
        : authenticator_(std::forward<PeerArguments>(arguments)..., recorder_) {
        root_->AddRef();
        root_->SetListener(&trace_);
        root_->SetTraceLevel(5);
        authenticator_.SetTracer(root_);
        supplicant_ = new CSupplicant(root_, mode, timers);
        supplicant_->AddRef();
        supplicant_->SetListener(&authenticator_);
        supplicant_->SetEnrolleeInfo(&info);
    }
    ~ScriptedRunWith() {
        Stop();
        supplicant_->Release();
        root_->Release();
    }

    void Start() {
        supplicant_->StartProtocol();
        authenticator_.Attach(supplicant_);
        supplicant_->LinkEvent(SuppLink_Up, nullptr, 0);
    }
    // Stops the run; no event arrives after it.
    void Stop() {
        supplicant_->StopProtocol();
        authenticator_.Detach();
    }

    ISupplicant* Supplicant() { return supplicant_; }
    RunRecorder& Recorder() { return recorder_; }
    TraceCapture& Trace() { return trace_; }
    Peer& Authenticator() { return authenticator_; }

private:
    RunRecorder recorder_;
    TraceCapture trace_;
    Peer authenticator_;
    CSupplicantMain* root_ = new CSupplicantMain();
    CSupplicant* supplicant_ = nullptr;
};

// An enrollee run against the scripted registrar.
class ScriptedRun : public ScriptedRunWith<ScriptedRegistrar> {
public:
    ScriptedRun(Script script, const char* registrarPin, const ScTimerPlan& timers = kTimers)
        : ScriptedRunWith(SuppMode_Enrollee, MakeEnrolleeInfo(kStationMac, kApMac, kPin), timers,
                          script, registrarPin) {}
};

}  // namespace wsctest
