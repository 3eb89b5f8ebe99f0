// Engines against hostapd: the adapter is bridged to one end of a veth pair, hostapd's
// registrar listens at the other, and the simulated radio announces hostapd's network under the
// address of hostapd's interface.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "krl_attr_items.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_tests.h"

namespace {

using krltest::ApNetwork;
using krltest::HostapdPeer;
using krltest::PeerNetwork;

// Cuts each UTF-16 unit to one char, which is right for ASCII text only.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Fixture for one hostapd on its own network. SetUp builds the network and then the peer on top of
// it. The tests that run the protocol then start the bridged adapter, arm hostapd with a PIN or
// its push button, and only after that start the engine.
class KrlEnginePeerTest : public EngineFixture {
protected:
    void SetUp() override {
        KRL_REQUIRE_PEER_TESTS();
        network_ = std::make_unique<PeerNetwork>("e");
        ASSERT_TRUE(network_->Ready()) << network_->Error();
        hostapd_ = std::make_unique<HostapdPeer>(*network_, ap_);
        ASSERT_TRUE(hostapd_->Ready()) << hostapd_->Log();
    }
    void TearDown() override {
        // Goes down in the reverse order of use: the engine side first, then hostapd, and last the
        // network that hostapd was given by reference.
        EngineFixture::TearDown();
        hostapd_.reset();
        network_.reset();
    }

    // The adapter bridged to the station's end; the radio announces hostapd's network with an
    // active registrar for `password_id`.
    void StartBridged(int password_id) {
        // The radio section uses hostapd's own address and SSID, so the access point that the
        // engine picks from the scan is the one whose registrar answers over the bridge.
        ScElement sc;
        sc.password_id = password_id;
        StartWithAdapter(EngineAdapterSection(krltest::MacText(krltest::RandomMacAddress()),
                                              network_->StationInterface(),
                                              network_->StationNamespace()) +
                         AccessPointSection(krltest::MacText(network_->ApMac()), ap_.ssid, &sc));
    }

    // The network key is hostapd's passphrase or the PSK derived from it.
    void ExpectHostapdsNetwork(IKrlEngine* engine) {
        // Without a credential both texts are empty, so the failure shows up in the comparisons
        // below.
        const auto [ssid, key] = Credential(engine);
        EXPECT_EQ(ssid, ap_.ssid);
        EXPECT_TRUE(key == ap_.passphrase || key == krltest::DerivedPsk(ap_)) << key;
    }

    std::string Failure() const { return "hostapd said:\n" + hostapd_->Log(); }

    // The first credential of the engine's received credentials: SSID and network key.
    std::pair<std::string, std::string> Credential(IKrlEngine* engine) {
        ComPtr<IKrlAttrList> credentials;
        EXPECT_EQ(engine->GetProtocolCredentials(credentials.Put()), S_OK);
        ComVariant item;
        if (!credentials || credentials->GetItem(KrlAttr_Credential, item.Ptr()) != S_OK ||
            item.Get().vt != VT_UNKNOWN) {
            return {};
        }
        ComPtr<IKrlAttrList> credential;
        // The variant keeps its own reference to the object; the query gives credential a second
        // one, which the ComPtr releases.
        item.Get().punkVal->QueryInterface(IidOf<IKrlAttrList>, credential.PutVoid());
        return {Narrow(TextItem(credential.Get(), KrlAttr_SSID)),
                Narrow(TextItem(credential.Get(), KrlAttr_NetworkKey))};
    }

    // Members are destroyed in reverse order, so hostapd_ goes before the network_ and ap_ that it
    // was built from.
    ApNetwork ap_;
    std::unique_ptr<PeerNetwork> network_;
    std::unique_ptr<HostapdPeer> hostapd_;
};

TEST_F(KrlEnginePeerTest, PinRunReceivesTheNetworkInTheEventOrder) {
    StartBridged(KrlDevicePasswordID_Default);
    ASSERT_TRUE(hostapd_->WpsPin("12345670"));
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    SetPin(engine.Get(), u"12345670");
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolSuccess)) << Failure();

    // The eight alternating 15 and 14 are M1 to M8, and the single 15 after the credentials is the
    // closing WSC_DONE, which makes nine messages in the check below.
    const std::vector<int> expected = {KrlEngEvt_Initializing,
                                       KrlEngEvt_Starting,
                                       KrlEngEvt_ScanningForAps,
                                       KrlEngEvt_SelectedAp,
                                       KrlEngEvt_Associating,
                                       KrlEngEvt_StartProtocol,
                                       15,
                                       14,
                                       15,
                                       14,
                                       15,
                                       14,
                                       15,
                                       14,  // M1 to M8
                                       KrlEngEvt_ReceivedCredentials,
                                       15,
                                       KrlEngEvt_ProtocolSuccess};
    EXPECT_EQ(events_->Numbers(), expected);
    std::vector<LONG> messages;
    for (const EngineEvent& item : events_->events.Items()) {
        // For these two events the data field carries the message type, so the order of the
        // messages is checked and not just their number.
        if (item.event == KrlEngEvt_SupplicantSentMsg ||
            item.event == KrlEngEvt_SupplicantReceivedMsg) {
            messages.push_back(item.data);
        }
    }
    EXPECT_EQ(messages, (std::vector<LONG>{KrlMsgType_M1, KrlMsgType_M2, KrlMsgType_M3,
                                           KrlMsgType_M4, KrlMsgType_M5, KrlMsgType_M6,
                                           KrlMsgType_M7, KrlMsgType_M8, KrlMsgType_WSC_DONE}));
    ExpectHostapdsNetwork(engine.Get());
    ComPtr<IKrlAttrList> protocol_ap;
    ASSERT_EQ(engine->GetProtocolAp(protocol_ap.Put()), S_OK);
    EXPECT_EQ(Narrow(TextItem(protocol_ap.Get(), KrlAttr_SSID)), ap_.ssid);
    ComBstr device_name;
    ASSERT_EQ(engine->GetProtocolUpnpDeviceName(device_name.Put()), S_OK);
    EXPECT_EQ(device_name.View(), u"uuid:11111111-1111-1111-1111-111111111111");
}

// The client's PIN stays out of a push-button run.
TEST_F(KrlEnginePeerTest, PushButtonRunUsesThePushButtonPasswordWhateverPinWasSet) {
    StartBridged(KrlDevicePasswordID_PushButton);
    ASSERT_TRUE(hostapd_->WpsPbc());
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPushbutton);
    // hostapd was never given this PIN, so a run that used it could not complete.
    SetPin(engine.Get(), u"12345670");
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolSuccess)) << Failure();
    ExpectHostapdsNetwork(engine.Get());
    // Numbers(false) gives the list without the 14 and 15 of the single messages.
    EXPECT_EQ(
        events_->Numbers(false),
        (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_ScanningForAps,
                          KrlEngEvt_SelectedAp, KrlEngEvt_Associating, KrlEngEvt_StartProtocol,
                          KrlEngEvt_ReceivedCredentials, KrlEngEvt_ProtocolSuccess}));
}

TEST_F(KrlEnginePeerTest, WrongPinFailsTheAttemptAndTriesAgain) {
    StartBridged(KrlDevicePasswordID_Default);
    ASSERT_TRUE(hostapd_->WpsPin("12345670"));
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    // 87654325 is well formed, since its check digit fits: 3 * (8+6+4+2) + (7+5+3) = 75, and 5
    // fills it up to 80. The run thus fails because hostapd holds another PIN and not on the form
    // of this one.
    SetPin(engine.Get(), u"87654325");
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolAttemptFailed)) << Failure();
    // The second scan proves that the engine tries again by itself; stopping it then brings the
    // second Initializing.
    ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_ScanningForAps, 2)) << Failure();
    ASSERT_EQ(engine->Stop(), S_OK);
    ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_Initializing, 2));
    std::vector<int> seen = events_->Numbers(false);
    const std::vector<int> expected = {KrlEngEvt_Initializing,          KrlEngEvt_Starting,
                                       KrlEngEvt_ScanningForAps,        KrlEngEvt_SelectedAp,
                                       KrlEngEvt_Associating,           KrlEngEvt_StartProtocol,
                                       KrlEngEvt_ProtocolAttemptFailed, KrlEngEvt_ScanningForAps};
    // Later events, such as those of Stop, are cut off; min keeps resize from adding zeros when
    // fewer events came.
    seen.resize(std::min(seen.size(), expected.size()));
    EXPECT_EQ(seen, expected);
    ComPtr<IKrlAttrList> credentials;
    // Having no credentials is not an error: the call succeeds and gives a null list.
    ASSERT_EQ(engine->GetProtocolCredentials(credentials.Put()), S_OK);
    EXPECT_FALSE(credentials);
}

// The registration-protocol thread reports the first message; the client lets go of the engine
// there.
TEST_F(KrlEnginePeerTest, ReleasingTheLastReferenceInsideASupplicantEventEndsTheEngine) {
    StartBridged(KrlDevicePasswordID_Default);
    ASSERT_TRUE(hostapd_->WpsPin("12345670"));
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    SetPin(engine.Get(), u"12345670");
    // The event comes on another thread, and it comes again for later messages, so the pointer is
    // atomic and exchange lets only the first event release it. Detach leaves the ComPtr empty, or
    // it would release the same reference again.
    std::atomic<IKrlEngine2*> last{engine.Detach()};
    events_->on_event = [&](KrlEngineEvents event, LONG) {
        if (event == KrlEngEvt_SupplicantSentMsg) {
            if (IKrlEngine2* engine_now = last.exchange(nullptr))
                engine_now->Release();
        }
    };
    ASSERT_EQ(last.load()->Start(), S_OK);
    // No reference is left to ask, so the destructor's trace is the sign that the engine ended.
    // The wait also keeps last in scope for the handler that refers to it.
    EXPECT_TRUE(recorder_->WaitForTraceStartingWith(u"KRLAPI: ~KrlEngine completed")) << Failure();
}

TEST_F(KrlEnginePeerTest, GeneratedPinsPassHostapdsChecksumTest) {
    StartInitialised("");
    for (int i = 0; i < 10; ++i) {
        ComBstr pin;
        ASSERT_EQ(api_->GeneratePin(pin.Put()), S_OK);
        const std::string digits = Narrow(std::u16string(pin.View()));
        const std::string answer = hostapd_->CheckPin(digits);
        // Only the first eight characters are compared, so whatever hostapd's answer holds after
        // the digits does not matter.
        EXPECT_EQ(answer.substr(0, 8), digits) << answer;
    }
}

}  // namespace
