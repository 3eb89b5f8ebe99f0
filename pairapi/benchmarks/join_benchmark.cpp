// Joining hostapd's network by PIN: the engine's run from IKrlEngine::Start to
// KrlEngEvt_ProtocolSuccess, less the fixed 3000 ms between the scan request and reading the
// scan list, beside wpa_supplicant's wired enrollee running the same exchange against the same
// kind of hostapd, and their ratio. Goal: at most 1.0. Each run gets a fresh veth pair and
// hostapd (outside the measured time), so hostapd never sees one station twice. Needs root.
//
// Counters: exchange_ms is the registration exchange alone (the engine from
// KrlEngEvt_StartProtocol, wpa_supplicant from its EAP start to its WPS success, as its
// timestamps give them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "krl_main.h"
#include "pairapi_testing/engine_test_support.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/wpa_supplicant_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double kScanWaitMs = 3000;
constexpr const char* kPin = "12345670";
constexpr int kRuns = 5;

// One fresh network with hostapd's registrar waiting for the PIN.
struct TestBed {
    krltest::PeerNetwork network{"b"};
    krltest::ApNetwork ap;
    krltest::HostapdPeer hostapd{network, ap};
    bool Ready() { return network.Ready() && hostapd.Ready() && hostapd.WpsPin(kPin); }
};

struct RunTimes {
    double total_ms = 0;
    double exchange_ms = 0;
    double to_m1_ms = 0;  // the engine: from KrlEngEvt_StartProtocol to M1 sent
};

bool EngineRun(RunTimes* times) {
    TestBed bed;
    if (!bed.Ready())
        return false;
    ScElement sc;
    ScopedSimDriver driver(
        "device ZUZORERI\n" +
            EngineAdapterSection(krltest::MacText(krltest::RandomMacAddress()),
                                 bed.network.StationInterface(), bed.network.StationNamespace()) +
            AccessPointSection(krltest::MacText(bed.network.ApMac()), bed.ap.ssid, &sc),
        "pairapi-bench");
    ComPtr<CKrlMain> api = CKrlMain::Create(&CreateSupplicantMain);
    ComPtr<IKrlAdapter> adapter;
    ComPtr<IKrlEngine> engine;
    if (!api || api->Initialize() != S_OK || api->CreateAdapter(nullptr, adapter.Put()) != S_OK ||
        api->CreateEngine(KrlEngMode_JoinNetworkPin, adapter.Get(), nullptr, engine.Put()) !=
            S_OK) {
        return false;
    }
    ComPtr<CEngineRecorder> events = CEngineRecorder::Create();
    Clock::time_point protocol_start, first_message, success;
    events->on_event = [&](KrlEngineEvents event, LONG) {
        if (event == KrlEngEvt_StartProtocol)
            protocol_start = Clock::now();
        if (event == KrlEngEvt_SupplicantSentMsg && first_message == Clock::time_point())
            first_message = Clock::now();
        if (event == KrlEngEvt_ProtocolSuccess)
            success = Clock::now();
    };
    engine->SetListener(events.Get());
    ComBstr pin(u"12345670");
    engine->SetPin(pin.Get());
    const Clock::time_point start = Clock::now();
    engine->Start();
    const bool succeeded =
        events->WaitForEvent(KrlEngEvt_ProtocolSuccess, std::chrono::seconds(30));
    engine->SetListener(nullptr);
    engine.Reset();
    adapter.Reset();
    api.Reset();
    if (!succeeded)
        return false;
    times->total_ms = Milliseconds(success - start).count() - kScanWaitMs;
    times->exchange_ms = Milliseconds(success - protocol_start).count();
    times->to_m1_ms = Milliseconds(first_message - protocol_start).count();
    return true;
}

// The timestamp (seconds) of wpa_supplicant's first line holding `marker`, or a negative value.
double StampOf(const std::string& log, const std::string& marker) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(marker) != std::string::npos)
            return std::atof(line.c_str());
    }
    return -1;
}

bool WpaSupplicantRun(RunTimes* times) {
    TestBed bed;
    if (!bed.Ready())
        return false;
    const Clock::time_point start = Clock::now();
    // Without -dd: the timestamps of the control events are what is measured.
    krltest::WpaSupplicantPeer wpa_supplicant(bed.network, kPin, false);
    if (!wpa_supplicant.WaitForLog("WPS-SUCCESS", std::chrono::seconds(30)))
        return false;
    const Clock::time_point success = Clock::now();
    const std::string output = wpa_supplicant.Log();
    times->total_ms = Milliseconds(success - start).count();
    times->exchange_ms = (StampOf(output, "WPS-SUCCESS") - StampOf(output, "EAP-STARTED")) * 1000;
    return true;
}

template <bool (*RunOnce)(RunTimes*)>
void BM_JoinByPin(benchmark::State& state) {
    if (geteuid() != 0) {
        state.SkipWithError("needs root (network namespaces and hostapd)");
        return;
    }
    double exchange_ms = 0, to_m1_ms = 0;
    for (auto _ : state) {
        RunTimes times;
        if (!RunOnce(&times)) {
            state.SkipWithError("the run did not succeed");
            return;
        }
        state.SetIterationTime(times.total_ms / 1000);
        exchange_ms += times.exchange_ms;
        to_m1_ms += times.to_m1_ms;
    }
    state.counters["exchange_ms"] = exchange_ms / static_cast<double>(state.iterations());
    state.counters["to_m1_ms"] = to_m1_ms / static_cast<double>(state.iterations());
}

BENCHMARK(BM_JoinByPin<EngineRun>)
    ->Name("BM_EngineJoinByPin")
    ->UseManualTime()
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinByPin<WpaSupplicantRun>)
    ->Name("BM_WpaSupplicantJoinByPin")
    ->UseManualTime()
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean time per run and its exchange counter for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const auto counter = run.counters.find("exchange_ms");
                results[run.run_name.function_name] = {
                    run.GetAdjustedRealTime(),
                    counter == run.counters.end() ? 0 : double(counter->second)};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, double>> results;  // whole run, exchange (ms)
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto engine = reporter.results.find("BM_EngineJoinByPin");
    const auto reference = reporter.results.find("BM_WpaSupplicantJoinByPin");
    if (engine == reporter.results.end() || reference == reporter.results.end())
        return 0;
    std::printf("engine / wpa_supplicant, whole run: %.3f (goal: at most 1.0)\n",
                engine->second.first / reference->second.first);
    std::printf("engine / wpa_supplicant, exchange alone: %.3f\n",
                engine->second.second / reference->second.second);
    return 0;
}
