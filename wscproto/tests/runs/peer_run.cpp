/*
 * Drives one complete protocol run against a real peer and collects what it reported. Events reach
 * the recorder through the packet channel and trace lines go to the capture; both are copied into
 * the outcome after the run was stopped and its objects released. A channel that is not ready
 * gives an empty outcome with result 0.
 */
#include "peer_run.h"

#include "packet_channel.h"

namespace wsctest {

using namespace std::chrono_literals;

std::string PeerTest::Tag() {
    return std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->line() % 1000);
}

PeerRunOutcome RunOverPeerNetwork(const PeerNetwork& network, SuppMode mode,
                                  const EnrolleeInfo& info, const PeerReaction& react) {
    PeerRunOutcome outcome;
    RunRecorder recorder;
    TraceCapture trace;
    PacketChannel channel(network.StationNamespace(), network.StationInterface(), recorder);
    if (!channel.Ready())
        return outcome;
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    root->SetListener(&trace);
    root->SetTraceLevel(5);
    ISupplicant* supplicant = nullptr;
    root->CreateSupplicant(mode, &supplicant);
    // Installed before StartProtocol, since SetHook takes no lock. The captured references outlive
    // the run, which is stopped before this function returns.
    if (react)
        recorder.SetHook([&](const RecordedEvent& event) { react(*supplicant, event); });
    supplicant->SetListener(&channel);
    supplicant->SetEnrolleeInfo(&info);
    supplicant->StartProtocol();
    channel.Attach(supplicant);
    supplicant->LinkEvent(SuppLink_Up, nullptr, 0);
    outcome.result = recorder.WaitForResult(60s);
    supplicant->StopProtocol();
    channel.Detach();
    supplicant->Release();
    root->UnInitialize();
    root->Release();
    outcome.results = recorder.Results();
    outcome.sent = recorder.Messages(SuppEvent_MessageSent);
    outcome.received = recorder.Messages(SuppEvent_MessageReceived);
    outcome.credentials = recorder.Credentials();
    for (const RecordedEvent& event : recorder.Events()) {
        if (event.kind == SuppEvent_UpdateCredentials)
            outcome.updates.push_back(event.data);
    }
    outcome.trace = trace.Text();
    return outcome;
}

}  // namespace wsctest
