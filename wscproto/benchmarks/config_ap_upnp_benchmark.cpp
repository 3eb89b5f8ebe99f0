// Access-point configuration over UPnP against hostapd (upnp_iface, ap_pin): our run from
// StartProtocol to its result, reading hostapd's settings and setting new ones, beside
// wpa_supplicant's external registrar doing the same (wps_er_learn, wps_er_config) from the
// command to its result event on the control socket, and their ratio. Goal: at most 1.0. The two
// run in turn within each round against one hostapd, so that both see the same load. Needs root.
//
// Counters: ours_ms and er_ms are the medians of each side's rounds; ratio is ours_ms / er_ms.
// Our times are taken where our client receives the events: in its callback on the run's
// state-machine thread, the result's time when the result is reported. Reading also counts
// ours_settings_ms, the median time to our report of the access point's settings (M7):
// wpa_supplicant reports them at that point and sends its closing WSC_NACK afterwards, while our
// run reports its result once its own WSC_NACK has been answered. The client is as light as the
// other side's: it answers the settings report and wakes the benchmark's thread once, for the
// result (wpa_supplicant's events reach it over the control socket).
// Each round's own setup (a fresh run object) is outside the measured time.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/co_create.h"
#include "enrollee_setup.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/ipv4_network.h"
#include "peer_testing/wpa_er_peer.h"
#include "run_recorder.h"
#include "supplicant.h"
#include "supplicant_main.h"
#include "upnp/upnp.h"
#include "win32/text.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr char kApPin[] = "12345670";
constexpr char kUuid[] = "87654321-9abc-def0-1234-56789abcdef0";  // the HostapdPeer's uuid
constexpr char kNewSsid[] = "KrlUpnpNet";
constexpr char kNewPassphrase[] = "upnp-Passphrase-0419";
constexpr int kRounds = 100;
const BYTE kOwnMac[6] = {0x02, 0x5A, 0x00, 0x00, 0x19, 0x02};

std::string Hex(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Our run's client in the benchmark: takes the times of the settings report and of the result
// in the callback, answers the settings report with `settings` (empty: none, a read), and wakes
// the waiting thread once, when the result has come.
class TimingClient : public ISupplicantListener {
public:
    TimingClient(CSupplicant* run, std::vector<BYTE> settings)
        : run_(run), settings_(std::move(settings)) {}

    INT OnEvent(SuppEvent kind, INT code, const BYTE*, UINT) override {
        if (kind == SuppEvent_UpdateCredentials) {
            settings_at_ = Clock::now();
            run_->SetCredentials(settings_.empty() ? nullptr : settings_.data(),
                                 static_cast<UINT>(settings_.size()));
        } else if (kind == SuppEvent_ProtocolResult && code != SuppResult_WillSucceed) {
            const Clock::time_point now = Clock::now();
            {
                std::lock_guard lock(lock_);
                if (result_ != 0)
                    return 0;
                result_ = code;
                result_at_ = now;
            }
            done_.notify_one();
        }
        return 0;
    }
    bool SendPacket(const BYTE*, UINT, UINT) override { return true; }

    // The run's result code, or 0 when none came within the limit.
    INT WaitForResult(std::chrono::milliseconds limit) {
        std::unique_lock lock(lock_);
        done_.wait_for(lock, limit, [&] { return result_ != 0; });
        return result_;
    }
    // Read by the waiting thread once the result has come (the settings report comes before it).
    Clock::time_point SettingsAt() const { return settings_at_; }
    Clock::time_point ResultAt() const { return result_at_; }

private:
    CSupplicant* run_;
    const std::vector<BYTE> settings_;
    Clock::time_point settings_at_;
    std::mutex lock_;
    std::condition_variable done_;
    INT result_ = 0;
    Clock::time_point result_at_;
};

// A temporary registry for the control point's registration, removed with the bed.
class TempRegistry {
public:
    TempRegistry() {
        char pattern[] = "/tmp/krl-registry-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder_ = pattern;
        setenv("KRL_REGISTRY_DB", (folder_ / "registry.db").c_str(), 1);
    }
    ~TempRegistry() {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    bool Ready() const { return !folder_.empty(); }

private:
    std::filesystem::path folder_;
};

// One network for every round: hostapd serving its WFADevice, the control point in the
// station's namespace (the calling thread is moved there), and wpa_supplicant's external
// registrar, started and having seen hostapd.
class TestBed {
public:
    TestBed() { error_ = Start(); }
    ~TestBed() { device_.Reset(); }
    TestBed(const TestBed&) = delete;
    TestBed& operator=(const TestBed&) = delete;

    // Why the bed is not ready; empty once it is.
    const std::string& Error() const { return error_; }

    // Our access-point configuration from StartProtocol to its result and to its report of the
    // access point's settings (in ms); a negative result when it did not succeed.
    struct OurTimes {
        double result_ms = -1;
        double settings_ms = -1;
    };
    OurTimes OurRun(bool configure) {
        CSupplicantMain* root = new CSupplicantMain();
        root->AddRef();
        CSupplicant* run = new CSupplicant(root, SuppMode_ConfigAp, ScTimerPlan());
        run->AddRef();
        TimingClient client(run, configure ? NewSettings() : std::vector<BYTE>());
        run->SetListener(&client);
        EnrolleeInfo info = wsctest::MakeRegistrarInfo(kOwnMac, kOwnMac, kApPin);
        std::memset(info.PeerMacAddress, 0, sizeof info.PeerMacAddress);
        info.UseUpnp = true;
        info.UpnpDevice = device_.Get();
        run->SetEnrolleeInfo(&info);
        const Clock::time_point start = Clock::now();
        const bool started = run->StartProtocol() == 0;
        const INT result = started ? client.WaitForResult(30s) : -1;
        run->StopProtocol();
        run->Release();
        root->Release();
        if (result != SuppResult_Success)
            return OurTimes();
        return {Milliseconds(client.ResultAt() - start).count(),
                Milliseconds(client.SettingsAt() - start).count()};
    }

    // wpa_supplicant's external registrar from the command to its result event (in ms), or a
    // negative value when it did not succeed.
    double ErRun(bool configure) {
        er_->ClearEvents();
        const std::string command = configure ? std::string("WPS_ER_CONFIG ") + kUuid + " " +
                                                    kApPin + " " + Hex(kNewSsid) +
                                                    " WPA2PSK CCMP " + Hex(kNewPassphrase)
                                              : std::string("WPS_ER_LEARN ") + kUuid + " " + kApPin;
        const char* result = configure ? "WPS-SUCCESS" : "WPS-ER-AP-SETTINGS";
        const Clock::time_point start = Clock::now();
        if (er_->Command(command).rfind("OK", 0) != 0)
            return -1;
        const bool done = !er_->WaitForEvent(result, 30s).empty();
        const Clock::time_point end = Clock::now();
        return done ? Milliseconds(end - start).count() : -1;
    }

private:
    // Starts each part in turn; empty, or what did not start.
    std::string Start() {
        if (!network_.Ready() || !ipv4_.Ready() || !registry_.Ready())
            return std::string("the peer network: " + network_.Error());
        setenv("KRL_UPNP_INTERFACE", network_.StationInterface().c_str(), 1);
        ap_.apPin = kApPin;
        ap_.upnpInterface = network_.ApInterface();
        hostapd_ = std::make_unique<krltest::HostapdPeer>(network_, ap_);
        if (!hostapd_->Ready())
            return std::string("hostapd:\n" + hostapd_->Log());
        if (!FindDevice())
            return std::string("hostapd's device was not found");
        er_ = std::make_unique<krltest::WpaErPeer>(network_);
        if (!er_->Ready() || er_->Command("WPS_ER_START").rfind("OK", 0) != 0)
            return std::string("the external registrar:\n" + er_->Log());
        if (er_->WaitForEvent(std::string("WPS-ER-AP-ADD ") + kUuid, 10s).empty())
            return std::string("the external registrar did not see hostapd:\n" + er_->Log());
        return std::string();
    }

    bool FindDevice() {
        void* library = dlopen(UPNP_LIBRARY, RTLD_NOW);
        if (library == nullptr)
            return false;
        auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        ComPtr<IUPnPDeviceFinder> finder;
        return registerServer != nullptr && registerServer() == S_OK &&
               CoCreateInstance(CLSID_UPnPDeviceFinder, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IUPnPDeviceFinder, finder.PutVoid()) == S_OK &&
               finder->FindByUDN(ComBstr(Utf8ToUtf16(std::string("uuid:") + kUuid)).Get(),
                                 device_.Put()) == S_OK &&
               device_;
    }

    std::vector<BYTE> NewSettings() const {
        std::vector<BYTE> settings;
        const BYTE networkIndex = 1;
        const BYTE wpa2Psk[2] = {0x00, 0x20};
        const BYTE aes[2] = {0x00, 0x08};
        wsctest::PutTlv(settings, 0x1026, std::span<const BYTE>(&networkIndex, 1));
        wsctest::PutText(settings, 0x1045, kNewSsid);
        wsctest::PutTlv(settings, 0x1003, wpa2Psk);
        wsctest::PutTlv(settings, 0x100F, aes);
        wsctest::PutText(settings, 0x1027, kNewPassphrase);
        wsctest::PutTlv(settings, 0x1020, network_.ApMac());
        return settings;
    }

    krltest::PeerNetwork network_{"c"};
    krltest::Ipv4PeerNetwork ipv4_{network_};
    TempRegistry registry_;
    krltest::ApNetwork ap_;
    std::unique_ptr<krltest::HostapdPeer> hostapd_;
    ComPtr<IUPnPDevice> device_;
    std::unique_ptr<krltest::WpaErPeer> er_;
    std::string error_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Rounds of our run, then the external registrar's; the iteration time is ours.
void Rounds(benchmark::State& state, TestBed& bed, bool configure) {
    std::vector<double> ours, ours_settings, theirs;
    for (auto _ : state) {
        const TestBed::OurTimes our = bed.OurRun(configure);
        const double er_ms = bed.ErRun(configure);
        if (our.result_ms < 0 || er_ms < 0) {
            state.SkipWithError(our.result_ms < 0 ? "our run did not succeed"
                                                  : "the external registrar's run did not succeed");
            return;
        }
        state.SetIterationTime(our.result_ms / 1000);
        ours.push_back(our.result_ms);
        ours_settings.push_back(our.settings_ms);
        theirs.push_back(er_ms);
    }
    state.counters["ours_ms"] = Median(ours);
    state.counters["er_ms"] = Median(theirs);
    state.counters["ratio"] = Median(ours) / Median(theirs);
    if (!configure)
        state.counters["ours_settings_ms"] = Median(ours_settings);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("ours_ms",
                                "our StartProtocol to the result, at our client's callback");
    benchmark::AddCustomContext("ours_settings_ms",
                                "(reading) our StartProtocol to our report of the settings (M7)");
    benchmark::AddCustomContext(
        "er_ms", "wpa_supplicant's command to its result event on the control socket");
    benchmark::AddCustomContext("ratio", "ours_ms / er_ms (goal: at most 1.0)");
    if (geteuid() != 0) {
        std::fprintf(stderr, "needs root (network namespaces and hostapd)\n");
        return 0;
    }
    TestBed bed;
    if (!bed.Error().empty()) {
        std::fprintf(stderr, "%s\n", bed.Error().c_str());
        return 1;
    }
    for (const bool configure : {false, true}) {
        benchmark::RegisterBenchmark(
            configure ? "BM_ConfigApUpnpSet" : "BM_ConfigApUpnpRead",
            [&bed, configure](benchmark::State& state) { Rounds(state, bed, configure); })
            ->UseManualTime()
            ->Iterations(kRounds)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
