// Registrar supplicants against hostapd with an access-point PIN: the adapter is bridged to one
// end of a veth pair, hostapd is the enrollee at the other, and the simulated radio announces
// hostapd's network under the address of hostapd's interface. Each test has its own namespaces,
// veth pair and hostapd with a fresh configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_tests.h"
#include "registrar_fixture.h"

namespace {

using krltest::ApNetwork;
using krltest::ConfigValue;
using krltest::HostapdPeer;
using krltest::PeerNetwork;

constexpr char16_t kApPin[] = u"12345670";
constexpr char16_t kWrongPin[] = u"87654325";
constexpr char kRefusedLocked[] = "AP Setup is locked - refuse registration";
const std::u16string kNewSsid = u"KrlNewNet";
const std::u16string kNewPassphrase = u"new-Passphrase-5512";

class KrlRegistrarPeerTest : public RegistrarFixture {
protected:
    void SetUp() override { KRL_REQUIRE_PEER_TESTS(); }
    void TearDown() override {
        RegistrarFixture::TearDown();
        hostapd_.reset();
        network_.reset();
    }

    // hostapd with the access-point PIN, configured or not; the radio announces it, setup locked
    // or not, and the adapter is bridged to the station's end.
    void StartHostapd(bool configured, bool announce_locked = false) {
        ap_.apPin = Narrow(kApPin);
        ap_.configured = configured;
        network_ = std::make_unique<PeerNetwork>("r");
        ASSERT_TRUE(network_->Ready()) << network_->Error();
        hostapd_ = std::make_unique<HostapdPeer>(*network_, ap_);
        ASSERT_TRUE(hostapd_->Ready()) << hostapd_->Log();
        StartRadio(announce_locked);
    }

    // The driver and the root with the bridged adapter at a fresh address: hostapd keeps ending
    // an earlier failed exchange with a station for a while, so a new run comes from a new one.
    void StartRadio(bool announce_locked = false) {
        supplicant_events_->events.Clear();
        RegistrarFixture::TearDown();
        ScElement sc;
        sc.selected_registrar = false;
        sc.password_id = -1;
        sc.setup_locked = announce_locked;
        StartWithAdapter(EngineAdapterSection(krltest::MacText(krltest::RandomMacAddress()),
                                              network_->StationInterface(),
                                              network_->StationNamespace()) +
                         AccessPointSection(krltest::MacText(network_->ApMac()), ap_.ssid, &sc));
    }

    // One run of `registrar` with `pin` against the announced access point: associates, waits for
    // the result and disassociates again.
    void Run(IKrlSupplicant2* registrar, const char16_t* pin) {
        ComPtr<IKrlAttrList> entry = FirstScanEntry();
        ASSERT_TRUE(entry);
        SetPin(registrar, pin);
        ASSERT_EQ(registrar->SetAp(entry.Get()), S_OK);
        ASSERT_EQ(registrar->StartProtocol(), S_OK);
        ASSERT_EQ(adapter_->Associate(entry.Get()), S_OK);
        EXPECT_TRUE(supplicant_events_->WaitForResult()) << Failure();
        registrar->StopProtocol();
        adapter_->Disassociate();
    }

    // hostapd applies new settings after the exchange: waits (bounded) until get_config shows
    // `ssid`, and answers what it showed last.
    std::string ConfigWithSsid(const std::u16string& ssid) {
        std::string config;
        for (int attempt = 0; attempt < 100; ++attempt) {
            config = hostapd_->GetConfig();
            if (ConfigValue(config, "ssid") == Narrow(ssid))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return config;
    }

    KrlBytes ApMac() const { return KrlBytes(network_->ApMac().begin(), network_->ApMac().end()); }
    std::string Failure() const { return "hostapd said:\n" + hostapd_->Log(); }

    ApNetwork ap_;
    std::unique_ptr<PeerNetwork> network_;
    std::unique_ptr<HostapdPeer> hostapd_;
};

TEST_F(KrlRegistrarPeerTest, ReadsHostapdsSettings) {
    StartHostapd(true);
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_GetApCredentials);
    Run(registrar.Get(), kApPin);
    EXPECT_EQ(supplicant_events_->Outcome(),
              (std::vector<int>{KrlSuppEvt_ReceivedCredentials, KrlSuppEvt_ProtocolSuccess}));
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(registrar->GetProtocolCredentials(credentials.Put()), S_OK);
    const auto [ssid, key] = CredentialText(credentials.Get());
    EXPECT_EQ(Narrow(ssid), ap_.ssid);
    EXPECT_EQ(Narrow(key), ap_.passphrase);
    EXPECT_EQ(ConfigValue(hostapd_->GetConfig(), "ssid"), ap_.ssid);
}

TEST_F(KrlRegistrarPeerTest, SetsNewSettings) {
    StartHostapd(true);
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_SetApCredentials);
    ASSERT_EQ(registrar->SetCredentials(CredentialListFor(kNewSsid, kNewPassphrase, ApMac()).Get()),
              S_OK);
    Run(registrar.Get(), kApPin);
    // Nothing was received from the access point: its settings are not reported.
    EXPECT_EQ(supplicant_events_->Outcome(),
              (std::vector<int>{KrlSuppEvt_ProtocolWillSucceed, KrlSuppEvt_ProtocolSuccess}));
    const std::string config = ConfigWithSsid(kNewSsid);
    EXPECT_EQ(ConfigValue(config, "ssid"), Narrow(kNewSsid)) << config;
    EXPECT_EQ(ConfigValue(config, "passphrase"), Narrow(kNewPassphrase)) << config;
    EXPECT_EQ(ConfigValue(config, "wps_state"), "configured") << config;
}

// An unconfigured hostapd without client credentials gets a generated network, which the client
// reads back.
TEST_F(KrlRegistrarPeerTest, ConfiguresAnUnconfiguredHostapdWithAGeneratedNetwork) {
    StartHostapd(false);
    ComPtr<IKrlSupplicant2> registrar =
        CreateRegistrar(KrlSuppType_Registrar_GetApCredentialsAutoConfigure);
    Run(registrar.Get(), kApPin);
    EXPECT_EQ(supplicant_events_->Outcome(),
              (std::vector<int>{KrlSuppEvt_ProtocolWillSucceed, KrlSuppEvt_ProtocolSuccess}));
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(registrar->GetProtocolCredentials(credentials.Put()), S_OK);
    const auto [ssid, key] = CredentialText(credentials.Get());
    ASSERT_EQ(ssid.size(), 16u);
    EXPECT_TRUE(ssid.starts_with(u"Network-"));
    EXPECT_EQ(key.size(), 64u);
    const std::string config = ConfigWithSsid(ssid);
    EXPECT_EQ(ConfigValue(config, "ssid"), Narrow(ssid)) << config;
    EXPECT_EQ(ConfigValue(config, "wps_state"), "configured") << config;
}

// Reading an unconfigured access point finds nothing: nothing is reported as received.
TEST_F(KrlRegistrarPeerTest, ReadingAnUnconfiguredHostapdReceivesNoCredentials) {
    StartHostapd(false);
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_GetApCredentials);
    Run(registrar.Get(), kApPin);
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolSuccess});
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(registrar->GetProtocolCredentials(credentials.Put()), S_OK);
    EXPECT_FALSE(credentials);
    EXPECT_EQ(ConfigValue(hostapd_->GetConfig(), "wps_state"), "not configured");
}

TEST_F(KrlRegistrarPeerTest, WrongPinEndsWithThePinFailure) {
    StartHostapd(true);
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_GetApCredentials);
    Run(registrar.Get(), kWrongPin);
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolFailurePIN});
}

// After three wrong PINs hostapd locks its setup and refuses even the right PIN: a failure.
TEST_F(KrlRegistrarPeerTest, ThreeWrongPinsLockTheAccessPoint) {
    StartHostapd(true);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1)
            StartRadio();
        ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_GetApCredentials);
        Run(registrar.Get(), kWrongPin);
        EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolFailurePIN})
            << attempt;
    }
    StartRadio();
    ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(KrlSuppType_Registrar_GetApCredentials);
    Run(registrar.Get(), kApPin);
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolFailure});
    EXPECT_NE(hostapd_->Log().find(kRefusedLocked), std::string::npos) << Failure();
}

// The engine's registrar modes: the adapter scans, finds hostapd's entry and runs the registrar.
TEST_F(KrlRegistrarPeerTest, EngineReadsHostapdsSettings) {
    StartHostapd(true);
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_DiscoverAp);
    EngineFixture::SetPin(engine.Get(), kApPin);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolSuccess)) << Failure();
    EXPECT_EQ(
        events_->Numbers(false),
        (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_ScanningForAps,
                          KrlEngEvt_SelectedAp, KrlEngEvt_Associating, KrlEngEvt_StartProtocol,
                          KrlEngEvt_ReceivedCredentials, KrlEngEvt_ProtocolSuccess}));
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(engine->GetProtocolCredentials(credentials.Put()), S_OK);
    const auto [ssid, key] = CredentialText(credentials.Get());
    EXPECT_EQ(Narrow(ssid), ap_.ssid);
    EXPECT_EQ(Narrow(key), ap_.passphrase);
}

TEST_F(KrlRegistrarPeerTest, EngineSetsNewSettings) {
    StartHostapd(true);
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_ConfigureAp);
    EngineFixture::SetPin(engine.Get(), kApPin);
    ASSERT_EQ(engine->SetCredentials(CredentialListFor(kNewSsid, kNewPassphrase, ApMac()).Get()),
              S_OK);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolSuccess)) << Failure();
    const std::string config = ConfigWithSsid(kNewSsid);
    EXPECT_EQ(ConfigValue(config, "ssid"), Narrow(kNewSsid)) << config;
    EXPECT_EQ(ConfigValue(config, "passphrase"), Narrow(kNewPassphrase)) << config;
    EXPECT_EQ(ConfigValue(config, "wps_state"), "configured") << config;
}

TEST_F(KrlRegistrarPeerTest, EngineConfiguresAnUnconfiguredHostapd) {
    StartHostapd(false);
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkApPin);
    EngineFixture::SetPin(engine.Get(), kApPin);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolSuccess)) << Failure();
    std::string config;
    for (int attempt = 0; attempt < 100; ++attempt) {
        config = hostapd_->GetConfig();
        if (ConfigValue(config, "wps_state") == "configured")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(ConfigValue(config, "wps_state"), "configured") << config;
    EXPECT_TRUE(ConfigValue(config, "ssid").starts_with("Network-")) << config;
    // The generated network was not received, yet the engine hands it out.
    const std::vector<int> seen = events_->Numbers(false);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), KrlEngEvt_ReceivedCredentials), 0);
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(engine->GetProtocolCredentials(credentials.Put()), S_OK);
    EXPECT_EQ(Narrow(CredentialText(credentials.Get()).first), ConfigValue(config, "ssid"));
}

// A wrong PIN fails the attempt with the access point's PIN failure; the engine scans again.
TEST_F(KrlRegistrarPeerTest, EngineWrongPinFailsTheAttempt) {
    StartHostapd(true);
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_DiscoverAp);
    EngineFixture::SetPin(engine.Get(), kWrongPin);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolAttemptFailed)) << Failure();
    ASSERT_EQ(engine->Stop(), S_OK);
    ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_Initializing, 2));
    const std::vector<int> seen = events_->Numbers(false);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), KrlEngEvt_ReceivedCredentials), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), KrlEngEvt_ProtocolSuccess), 0);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: KrlEngine ProtocolAttemptFailed"));
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(engine->GetProtocolCredentials(credentials.Put()), S_OK);
    EXPECT_FALSE(credentials);
}

// Through the engine the attempts with the wrong PIN fail one after the other; once hostapd has
// locked its setup, an attempt with the right PIN fails too.
TEST_F(KrlRegistrarPeerTest, EngineAttemptsFailOnceHostapdLockedItsSetup) {
    StartHostapd(true);
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_DiscoverAp);
    EngineFixture::SetPin(engine.Get(), kWrongPin);
    ASSERT_EQ(engine->Start(), S_OK);
    // Each attempt begins with a scan of three seconds: allow a minute for the attempts.
    const auto attempts_failed = [&](size_t count) {
        return events_->events.WaitFor(
            [&](const std::vector<EngineEvent>& items) {
                return static_cast<size_t>(
                           std::count_if(items.begin(), items.end(), [](const EngineEvent& item) {
                               return item.event == KrlEngEvt_ProtocolAttemptFailed;
                           })) >= count;
            },
            std::chrono::seconds(60));
    };
    ASSERT_TRUE(attempts_failed(3)) << Failure();
    for (int attempt = 0;
         attempt < 100 && hostapd_->Log().find("WPS-AP-SETUP-LOCKED") == std::string::npos;
         ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EngineFixture::SetPin(engine.Get(), kApPin);  // used from the next attempt on
    ASSERT_TRUE(attempts_failed(5)) << Failure();
    ASSERT_EQ(engine->Stop(), S_OK);
    const std::vector<int> seen = events_->Numbers(false);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), KrlEngEvt_ProtocolSuccess), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), KrlEngEvt_ReceivedCredentials), 0);
    EXPECT_NE(hostapd_->Log().find(kRefusedLocked), std::string::npos) << Failure();
}

// An entry announcing setup locked is not tried: a scan entry fails the attempt and the engine
// scans again, a client AP ends the run.
TEST_F(KrlRegistrarPeerTest, EngineReportsAnAccessPointAnnouncingSetupLocked) {
    StartHostapd(true, true);
    for (bool client_ap : {false, true}) {
        events_->events.Clear();
        ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_DiscoverAp);
        EngineFixture::SetPin(engine.Get(), kApPin);
        if (client_ap) {
            ASSERT_EQ(engine->SetAp(FirstScanEntry().Get()), S_OK);
        }
        ASSERT_EQ(engine->Start(), S_OK);
        std::vector<int> expected = {KrlEngEvt_Initializing, KrlEngEvt_Starting};
        if (!client_ap)
            expected.push_back(KrlEngEvt_ScanningForAps);
        expected.insert(expected.end(), {KrlEngEvt_SelectedAp, KrlEngEvt_ApInSetupLockedState});
        if (client_ap) {
            expected.push_back(KrlEngEvt_ProtocolFailed);
            ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolFailed)) << Failure();
        } else {
            expected.insert(expected.end(),
                            {KrlEngEvt_ProtocolAttemptFailed, KrlEngEvt_ScanningForAps});
            ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_ScanningForAps, 2)) << Failure();
        }
        ASSERT_EQ(engine->Stop(), S_OK);
        std::vector<int> seen = events_->Numbers(false);
        seen.resize(std::min(seen.size(), expected.size()));
        EXPECT_EQ(seen, expected) << (client_ap ? "client AP" : "scan entry");
    }
    EXPECT_EQ(hostapd_->Log().find("received EAPOL-Start"), std::string::npos);
}

}  // namespace
