// Runs over UPnP against hostapd with upnp_iface and ap_pin, through the real control point: the
// access-point configuration (read its settings, set new ones, a wrong access-point PIN), and the
// external registrar for wpa_supplicant's wired enrollee, whose M1 hostapd relays. Each test has
// its own namespaces, veth pair and hostapd (three failures would lock hostapd's PIN).
#include "enrollee_setup.h"
#include "peer_fixture.h"
#include "run_recorder.h"
#include "supplicant.h"
#include "supplicant_main.h"

#include "peer_testing/hostapd_peer.h"
#include "peer_testing/wpa_supplicant_peer.h"

#include <chrono>
#include <thread>

namespace wsctest {
namespace {

using namespace std::chrono_literals;

// Both pass the WPS PIN checksum: their weighted digit sums are 60 and 80, multiples of ten. The
// wrong one is thus well formed and differs from the access point's only in value.
constexpr char kApPin[] = "12345670";
constexpr char kWrongPin[] = "87654325";
const std::string kUdn = "uuid:87654321-9abc-def0-1234-56789abcdef0";  // the HostapdPeer's uuid
const std::string kNewSsid = "KrlUpnpNet";
const std::string kNewPassphrase = "upnp-Passphrase-0419";
const BYTE kOwnMac[6] = {0x02, 0x5A, 0x00, 0x00, 0x19, 0x01};

// Gives an empty string for a missing attribute as well as for an empty one.
std::string AttributeText(const std::vector<uint8_t>& tlvs, uint16_t type) {
    std::vector<uint8_t> value;
    return FindAttribute(tlvs, type, &value) ? std::string(value.begin(), value.end())
                                             : std::string();
}

// Two upper-case digits and a space for each byte, the last one included: "Kr" gives "4B 72 ".
std::string Hex(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // As unsigned char, a byte of 0x80 or more cannot become a negative index into kDigits.
    for (unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
        hex += ' ';
    }
    return hex;
}

// What is left of a run once its objects are gone: the result, the data of each
// SuppEvent_UpdateCredentials in order, and the trace.
struct UpnpOutcome {
    INT result = 0;
    std::vector<std::vector<uint8_t>> updates;
    std::string trace;
};

class ConfigApUpnpHostapd : public upnppeer::PeerFixture {
protected:
    void SetUp() override {
        PeerFixture::SetUp();
        // GTEST_SKIP and a fatal failure in the base only end the base's SetUp, so this one has to
        // stop by itself before it uses network_.
        if (IsSkipped() || HasFatalFailure())
            return;
        krltest::ApNetwork ap;
        ap.apPin = kApPin;
        ap.upnpInterface = network_->ApInterface();
        // Kept so that tests can compare with the SSID hostapd was started with and look for its
        // passphrase in traces.
        ap_ = ap;
        hostapd_ = std::make_unique<krltest::HostapdPeer>(*network_, ap);
        ASSERT_TRUE(hostapd_->Ready()) << hostapd_->Log();
        device_ = FindByUdn(kUdn);
        ASSERT_TRUE(device_) << hostapd_->Log();
    }
    void TearDown() override {
        // Released in reverse order of creation: the device first, then the hostapd that serves
        // it, then the network that hostapd runs in.
        device_.Reset();
        hostapd_.reset();
        PeerFixture::TearDown();
    }

    // Settings as a plain run of attributes. Two-byte values are written high byte first, so
    // {0x00, 0x20} is 0x0020. The SSID goes under 0x1045, the type ReadsHostapdsSettings reads it
    // from.
    std::vector<BYTE> NewSettings() const {
        std::vector<BYTE> settings;
        const BYTE networkIndex = 1;
        const BYTE wpa2Psk[2] = {0x00, 0x20};
        const BYTE aes[2] = {0x00, 0x08};
        PutTlv(settings, 0x1026, std::span<const BYTE>(&networkIndex, 1));
        PutText(settings, 0x1045, kNewSsid);
        PutTlv(settings, 0x1003, wpa2Psk);
        PutTlv(settings, 0x100F, aes);
        PutText(settings, 0x1027, kNewPassphrase);
        PutTlv(settings, 0x1020, network_->ApMac());
        return settings;
    }

    // A run of the mode on hostapd's device, tracing at level 5.
    CSupplicant* MakeRun(SuppMode mode, EnrolleeInfo info, RecordingClient& client,
                         TraceCapture& trace) {
        root_ = new CSupplicantMain();
        root_->AddRef();
        root_->SetListener(&trace);
        root_->SetTraceLevel(5);
        CSupplicant* run = new CSupplicant(root_, mode, ScTimerPlan());
        run->AddRef();
        run->SetListener(&client);
        // `info` is this function's own copy, so the caller's stays as it was. The peer is given
        // by UpnpDevice, not by an address.
        std::memset(info.PeerMacAddress, 0, sizeof info.PeerMacAddress);
        info.UseUpnp = true;
        info.UpnpDevice = device_.Get();
        run->SetEnrolleeInfo(&info);
        return run;
    }
    // The run is stopped before it is released, because its listeners are locals of the caller and
    // must get no calls once they are gone. Run has already stopped it by then, so StopProtocol is
    // called twice on that path.
    void EndRun(CSupplicant* run) {
        run->StopProtocol();
        run->Release();
        root_->Release();
    }

    // One run; `configure` sets NewSettings when hostapd's settings are reported, else none.
    UpnpOutcome Run(const char* pin, bool configure) {
        RunRecorder recorder;
        RecordingClient client(recorder);
        TraceCapture trace;
        CSupplicant* run =
            MakeRun(SuppMode_ConfigAp, MakeRegistrarInfo(kOwnMac, kOwnMac, pin), client, trace);
        // Built before the hook that refers to it, and alive until the run has been ended.
        std::vector<BYTE> settings = NewSettings();
        // Set before StartProtocol so that no event is missed. The hook answers from within the
        // event; a null pointer with size 0 leaves the access point's settings as they are.
        recorder.SetHook([&](const RecordedEvent& event) {
            if (event.kind != SuppEvent_UpdateCredentials)
                return;
            if (configure)
                run->SetCredentials(settings.data(), static_cast<UINT>(settings.size()));
            else
                run->SetCredentials(nullptr, 0);
        });
        UpnpOutcome outcome;
        EXPECT_EQ(run->StartProtocol(), 0);
        outcome.result = recorder.WaitForResult(30s);
        // Stopped before the events and the trace are read, so that both cover the whole run.
        run->StopProtocol();
        for (const RecordedEvent& event : recorder.Events()) {
            if (event.kind == SuppEvent_UpdateCredentials)
                outcome.updates.push_back(event.data);
        }
        outcome.trace = trace.Text();
        EndRun(run);
        return outcome;
    }

    // Neither the PIN nor a network key, as text or as dumped bytes.
    void ExpectNoSecretIn(const std::string& trace) {
        // Each secret is looked for in three forms: as plain text, in what DumpedBytes takes from
        // the trace, and as spaced hex from Hex. The key derived from the passphrase counts as a
        // secret too.
        for (const std::string& secret :
             {std::string(kApPin), std::string(kWrongPin), ap_.passphrase, kNewPassphrase,
              krltest::DerivedPsk(ap_)}) {
            EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
            EXPECT_EQ(DumpedBytes(trace).find(secret), std::string::npos) << secret;
            EXPECT_EQ(trace.find(Hex(secret)), std::string::npos) << secret;
        }
    }

    CSupplicantMain* root_ = nullptr;
    krltest::ApNetwork ap_;
    std::unique_ptr<krltest::HostapdPeer> hostapd_;
    ComPtr<IUPnPDevice> device_;
};

TEST_F(ConfigApUpnpHostapd, ReadsHostapdsSettings) {
    UpnpOutcome outcome = Run(kApPin, false);
    EXPECT_EQ(outcome.result, SuppResult_Success) << hostapd_->Log();
    // Exactly one report of settings, and its SSID is the one hostapd was started with, so they
    // were read from hostapd and not made up by the run.
    ASSERT_EQ(outcome.updates.size(), 1u);
    EXPECT_EQ(AttributeText(outcome.updates[0], 0x1045), ap_.ssid);
    ExpectNoSecretIn(outcome.trace);
}

TEST_F(ConfigApUpnpHostapd, SetsNewSettings) {
    UpnpOutcome outcome = Run(kApPin, true);
    EXPECT_EQ(outcome.result, SuppResult_Success) << hostapd_->Log();
    std::string config;
    // The run can succeed before hostapd has the new settings in use, so its configuration is
    // polled: 100 tries 50 ms apart, about 5 seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        config = hostapd_->GetConfig();
        if (krltest::ConfigValue(config, "ssid") == kNewSsid)
            break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(krltest::ConfigValue(config, "ssid"), kNewSsid) << config;
    EXPECT_EQ(krltest::ConfigValue(config, "passphrase"), kNewPassphrase) << config;
    ExpectNoSecretIn(outcome.trace);
}

TEST_F(ConfigApUpnpHostapd, AWrongPinFails) {
    // `configure` is true, yet nothing can be set: the hook acts only on reported settings, and
    // the empty updates show that none were reported.
    UpnpOutcome outcome = Run(kWrongPin, true);
    EXPECT_EQ(outcome.result, SuppResult_FailurePIN) << outcome.trace << hostapd_->Log();
    EXPECT_TRUE(outcome.updates.empty());
    ExpectNoSecretIn(outcome.trace);
}

// hostapd relays the wired enrollee's M1 to our registrar and takes our M2 (its log shows the
// PutWLANResponse). It goes no further with a wired station: it finds no station for the M2's
// address and drops it, answering 200 all the same.
TEST_F(ConfigApUpnpHostapd, RelaysAnEnrolleesM1ToOurRegistrarAndTakesItsM2) {
    RunRecorder recorder;
    RecordingClient client(recorder);
    TraceCapture trace;
    EnrolleeInfo info = MakeEnrolleeInfo(kOwnMac, kOwnMac, kApPin);
    info.DeviceName = "ExternalRegistrar";
    CSupplicant* run = MakeRun(SuppMode_ExtReg, info, client, trace);
    std::vector<BYTE> settings = NewSettings();
    // Given before the start: no hook answers for settings in this test, unlike in Run.
    run->SetCredentials(settings.data(), static_cast<UINT>(settings.size()));
    ASSERT_EQ(run->StartProtocol(), 0);
    // Started after the registrar, which is then there to receive the M1, and with the same PIN as
    // the registrar's.
    krltest::WpaSupplicantPeer station(*network_, kApPin, false);
    ASSERT_TRUE(station.Started());
    EXPECT_TRUE(recorder.WaitForEvent(SuppEvent_MessageReceived, ScMsg_M1, 30s))
        << trace.Text() << hostapd_->Log();
    EXPECT_TRUE(recorder.WaitForEvent(SuppEvent_MessageSent, ScMsg_M2, 5s));
    bool taken = false;
    // The log is polled for up to about 5 seconds, because MessageSent is our side's event and
    // hostapd may write its line later.
    for (int attempt = 0; attempt < 100 && !taken; ++attempt) {
        taken = hostapd_->Log().find("PutWLANResponse") != std::string::npos;
        if (!taken)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(taken) << hostapd_->Log();
    EXPECT_TRUE(trace.WaitForLine(u"WlanEvent received type: 2, mac: ", 1s));
    // Ended before the trace is checked, so lines written while stopping are searched as well.
    EndRun(run);
    ExpectNoSecretIn(trace.Text());
}

}  // namespace
}  // namespace wsctest
