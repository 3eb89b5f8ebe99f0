// The engine's external-registrar mode serving wpa_supplicant's wired enrollee through the tests'
// own relay of an access point's UPnP side (wired_relay.h): one enrollee is served, the next run
// starts without a PIN and announces none, and a new PIN restarts it for the next enrollee.
#include <chrono>
#include <memory>

#include "api_fixture.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_credential_list.h"
#include "pairapi_testing/engine_test_support.h"
#include "peer_testing/peer_network.h"
#include "peer_testing/peer_tests.h"
#include "peer_testing/wpa_supplicant_peer.h"
#include "registry_testing/temp_registry.h"
#include "wired_relay.h"

namespace {

using namespace std::chrono_literals;

class ExtRegPeer : public ApiFixture {
protected:
    void SetUp() override {
        KRL_REQUIRE_PEER_TESTS();
        network_ = std::make_unique<krltest::PeerNetwork>("x");
        ASSERT_TRUE(network_->Ready()) << network_->Error();
        relay_ = std::make_unique<WiredRelay>(*network_);
        ASSERT_TRUE(relay_->Ready());
        StartInitialised(VendorAdapterSection());
    }
    void TearDown() override {
        if (engine_) {
            engine_->Stop();
            engine_->SetListener(nullptr);
        }
        engine_.Reset();
        ApiFixture::TearDown();
        relay_.reset();
        network_.reset();
    }

    static ComPtr<IKrlAttrList> Network() {
        ComPtr<IKrlAttrList> network;
        CreateKrlAttrList(network.Put());
        AddI2Item(network.Get(), KrlAttr_NetworkIndex, 1);
        AddTextItem(network.Get(), KrlAttr_SSID, u"KrlErNet");
        AddI2Item(network.Get(), KrlAttr_AuthenticationType, KrlAuthType_WPA2PSK);
        AddI2Item(network.Get(), KrlAttr_EncryptionType, KrlEncryptType_AES);
        AddTextItem(network.Get(), KrlAttr_NetworkKey, u"er-peer-Passphrase");
        return WrapCredential(network.Get());
    }

    // Serves one wired enrollee with `pin`: it reports the credential (its debug output shows
    // the network's name) and its success, and so does the engine.
    void ServeEnrollee(const char* pin, size_t successes) {
        krltest::WpaSupplicantPeer station(*network_, pin);
        ASSERT_TRUE(station.Started());
        EXPECT_TRUE(station.WaitForLog("WPS-CRED-RECEIVED", 30s)) << station.Log();
        EXPECT_TRUE(station.WaitForLog("WPS-SUCCESS", 10s)) << station.Log();
        EXPECT_NE(station.Log().find("KrlErNet"), std::string::npos);
        EXPECT_TRUE(events_->WaitForCount(KrlEngEvt_ProtocolSuccess, successes));
    }

    std::unique_ptr<krltest::PeerNetwork> network_;
    std::unique_ptr<WiredRelay> relay_;
    ComPtr<IKrlEngine> engine_;
    ComPtr<CEngineRecorder> events_ = CEngineRecorder::Create();
};

TEST_F(ExtRegPeer, ServesAWiredEnrolleeThenWaitsForTheNextPin) {
    ComPtr<IKrlUpnpDevice> device;
    ASSERT_EQ(api_->CreateUpnpDevice(ComBstr(WiredRelay::kUdn).Get(), VARIANT_TRUE, device.Put()),
              S_OK);
    ASSERT_EQ(
        api_->CreateEngine(KrlEngMode_RunExternalRegistrar, nullptr, device.Get(), engine_.Put()),
        S_OK);
    ASSERT_EQ(engine_->SetListener(events_.Get()), S_OK);
    ASSERT_EQ(engine_->SetCredentials(Network().Get()), S_OK);
    ASSERT_EQ(engine_->SetPin(ComBstr(u"12345670").Get()), S_OK);
    ASSERT_EQ(engine_->Start(), S_OK);
    const long announced = relay_->WaitForSelected(0, true, 10s);
    ASSERT_GE(announced, 0);
    ServeEnrollee("12345670", 1);

    // The next run starts without a PIN: the announcement is withdrawn and not made again.
    ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_StartProtocol, 2));
    EXPECT_EQ(events_->Numbers(false),
              (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_StartProtocol,
                                KrlEngEvt_ProtocolSuccess, KrlEngEvt_StartProtocol}));
    const long withdrawn = relay_->WaitForSelected(static_cast<size_t>(announced) + 1, false, 10s);
    ASSERT_GE(withdrawn, 0);
    const size_t calls = relay_->Calls();
    for (size_t index = static_cast<size_t>(withdrawn); index < calls; ++index)
        EXPECT_NE(relay_->SelectedRegistrar(index), 1) << index;

    // A new PIN restarts the run for the next enrollee.
    ASSERT_EQ(engine_->SetPin(ComBstr(u"87654325").Get()), S_OK);
    EXPECT_GE(relay_->WaitForSelected(calls, true, 10s), 0);
    ServeEnrollee("87654325", 2);
}

}  // namespace
