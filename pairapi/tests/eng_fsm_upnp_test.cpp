// The engine's UPnP mode against a scripted registration-protocol library and an access point's
// device on the scripted control point: the events of a run in order, which modes hand over the
// engine's credentials, the external registrar's next runs without a PIN until the client sets
// one, and the overall protocol timer, which stops the run before the client hears it failed.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "fake_upnp_access_point.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_credential_list.h"
#include "registry_testing/temp_registry.h"
#include "scripted_registrar_run.h"

namespace {

class EngFsmUpnpTest : public EngineFixture {
protected:
    void SetUp() override {
        // The scripted factory finds its script through this static pointer, so the pointer is set
        // before Start hands the factory to the root.
        CScriptedRegistrarMain::script = &script_;
        Start(VendorAdapterSection(), &CScriptedRegistrarMain::Create);
        ASSERT_EQ(api_->Initialize(), S_OK);
        // The device can be found by its UDN because access_point_, a member of the fixture, was
        // constructed before SetUp runs.
        ASSERT_EQ(api_->CreateUpnpDevice(ComBstr(FakeUpnpAccessPoint::kUdn).Get(), VARIANT_FALSE,
                                         upnp_.Put()),
                  S_OK);
        script_.m1 = M1(2);
        script_.m7_settings = ApSettings();
    }
    // The order matters: the engine is stopped and released while the root and the script still
    // exist, then the base class takes down the root and the driver, and the static pointer is
    // cleared last.
    void TearDown() override {
        if (engine_)
            engine_->Stop();
        engine_.Reset();
        EngineFixture::TearDown();
        CScriptedRegistrarMain::script = nullptr;
    }

    // The engine gets the UPnP device and no adapter. The listener is set before Start, so that
    // the first events of the run are recorded too. A null pin leaves the engine without one.
    void StartEngine(KrlEngineMode mode, const char16_t* pin = u"12345670") {
        ComPtr<IKrlEngine> engine;
        ASSERT_EQ(api_->CreateEngine(mode, nullptr, upnp_.Get(), engine.Put()), S_OK);
        ASSERT_EQ(engine.As(&engine_), S_OK);
        ASSERT_EQ(engine_->SetListener(events_.Get()), S_OK);
        if (pin)
            SetPin(engine_.Get(), pin);
        ASSERT_EQ(engine_->Start(), S_OK);
    }

    // The attributes of one network are collected in an inner list, which WrapCredential then puts
    // into the form SetCredentials takes.
    static ComPtr<IKrlAttrList> EngineCredentials() {
        ComPtr<IKrlAttrList> credential;
        CreateKrlAttrList(credential.Put());
        AddI2Item(credential.Get(), KrlAttr_NetworkIndex, 1);
        AddTextItem(credential.Get(), KrlAttr_SSID, u"EngineNet");
        AddI2Item(credential.Get(), KrlAttr_AuthenticationType, KrlAuthType_WPA2PSK);
        AddI2Item(credential.Get(), KrlAttr_EncryptionType, KrlEncryptType_AES);
        AddTextItem(credential.Get(), KrlAttr_NetworkKey, u"engine-key");
        AddBytesItem(credential.Get(), KrlAttr_MACAddress, kApMac.data(), kApMac.size());
        return WrapCredential(credential.Get());
    }

    // Waits until `count` runs have started.
    bool PasswordsReach(size_t count) {
        return script_.passwords.WaitFor(
            [&](const std::vector<std::string>& items) { return items.size() >= count; });
    }

    // Members are destroyed in reverse order, so the engine and the device pointer go before the
    // script and the access point they work with.
    FakeUpnpAccessPoint access_point_;
    RegistrarScript script_;
    ComPtr<IKrlUpnpDevice> upnp_;
    ComPtr<IKrlEngine2> engine_;
};

TEST_F(EngFsmUpnpTest, ReadingAnAccessPointGivesTheEventsInOrder) {
    StartEngine(KrlEngMode_DiscoverAp);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolSuccess));
    EXPECT_EQ(events_->Numbers(false),
              (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_StartProtocol,
                                KrlEngEvt_ReceivedCredentials, KrlEngEvt_ProtocolSuccess}));
    // With the argument false, Numbers left out the supplicant's message events. The full list has
    // them, so index 3 is the first entry after Initializing, Starting and StartProtocol.
    const std::vector<int> all = events_->Numbers();
    EXPECT_EQ(all[3], KrlEngEvt_SupplicantReceivedMsg);  // the access point's M1, after 8
    EXPECT_TRUE(script_.use_upnp);
    EXPECT_EQ(script_.upnp_device, access_point_.Device());
    // The M1 can still be fetched from the engine after the run has succeeded.
    ComPtr<IKrlAttrList> discovery;
    ASSERT_EQ(engine_->GetProtocolMsg(KrlMsgType_M1, discovery.Put()), S_OK);
}

TEST_F(EngFsmUpnpTest, OnlyTheModesThatWriteAnAccessPointHandOverTheEnginesCredentials) {
    struct Row {
        KrlEngineMode mode;
        bool handed;
    };
    for (const Row row : {Row{KrlEngMode_DiscoverAp, false}, Row{KrlEngMode_ConfigureAp, true}}) {
        SCOPED_TRACE(row.mode);
        // The script and the recorder would carry over from the pass before: old credentials would
        // stay in front, and WaitForEvent could be met by the earlier success. Both start afresh
        // for each mode.
        script_.credentials.clear();
        events_ = CEngineRecorder::Create();
        ComPtr<IKrlEngine> engine;
        ASSERT_EQ(api_->CreateEngine(row.mode, nullptr, upnp_.Get(), engine.Put()), S_OK);
        ASSERT_EQ(engine.As(&engine_), S_OK);
        ASSERT_EQ(engine_->SetListener(events_.Get()), S_OK);
        ASSERT_EQ(engine_->SetCredentials(EngineCredentials().Get()), S_OK);
        SetPin(engine_.Get(), u"12345670");
        ASSERT_EQ(engine_->Start(), S_OK);
        ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolSuccess));
        ASSERT_FALSE(script_.credentials.empty());
        // An empty entry means that the run started without credentials. An entry is expected in
        // both modes, so the mode shows in its content and not in whether it exists.
        const std::vector<BYTE>& first = script_.credentials.front();  // handed at the start
        EXPECT_EQ(!first.empty(), row.handed);
        engine_->Stop();
    }
}

TEST_F(EngFsmUpnpTest, TheExternalRegistrarRunsAgainWithoutAPinUntilTheClientSetsOne) {
    // One run is played to its end. The next one, started without a PIN, then stays open, which is
    // why the events stop at the second StartProtocol.
    script_.plays_left = 1;
    StartEngine(KrlEngMode_RunExternalRegistrar);
    ASSERT_TRUE(PasswordsReach(2));
    EXPECT_EQ(events_->Numbers(false),
              (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_StartProtocol,
                                KrlEngEvt_ProtocolSuccess, KrlEngEvt_StartProtocol}));
    EXPECT_EQ(script_.passwords.Items(), (std::vector<std::string>{"12345670", ""}));
    EXPECT_EQ(script_.selected_registrar_methods, 0u);  // announced without a password

    // A failed run empties the PIN as a success does.
    script_.result = SuppResult_Failure;
    // Result and play count are set before SetPin, because setting the PIN starts the next run.
    // That is run 3, with "87654325", and its failure leads to run 4 with an empty password.
    script_.plays_left = 1;
    SetPin(engine_.Get(), u"87654325");
    ASSERT_TRUE(PasswordsReach(4));
    EXPECT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolAttemptFailed));
    EXPECT_EQ(script_.passwords.Items(),
              (std::vector<std::string>{"12345670", "", "87654325", ""}));
}

TEST_F(EngFsmUpnpTest, TheProtocolTimerStopsTheRunBeforeTheClientHearsOfIt) {
    for (KrlEngineMode mode : {KrlEngMode_DiscoverAp, KrlEngMode_RunExternalRegistrar}) {
        SCOPED_TRACE(mode);
        // With no plays left the run does not finish by itself, so the timer has to end it.
        script_.plays_left = 0;
        script_.stops = 0;
        events_ = CEngineRecorder::Create();
        // The start value -1 means that the timeout event never came, while 0 would mean that it
        // came before the run was stopped. The final check for at least 1 rejects both.
        std::atomic<int> stops_at_timeout{-1};
        events_->on_event = [&](KrlEngineEvents event, LONG) {
            if (event == KrlEngEvt_ProtocolTimeout)
                stops_at_timeout = script_.stops.load();
        };
        ComPtr<IKrlEngine> engine;
        ASSERT_EQ(api_->CreateEngine(mode, nullptr, upnp_.Get(), engine.Put()), S_OK);
        ASSERT_EQ(engine.As(&engine_), S_OK);
        ASSERT_EQ(engine_->SetListener(events_.Get()), S_OK);
        ASSERT_EQ(engine_->SetFeatureValue(KrlEngFeatureType_ProtocolTimeout, 50), S_OK);
        SetPin(engine_.Get(), u"12345670");
        ASSERT_EQ(engine_->Start(), S_OK);
        ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolFailed));
        // The external registrar's list is the same as the other mode's: unlike a failed attempt,
        // the timeout is not followed by another StartProtocol.
        EXPECT_EQ(
            events_->Numbers(false),
            (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_StartProtocol,
                              KrlEngEvt_ProtocolTimeout, KrlEngEvt_ProtocolFailed}));
        EXPECT_GE(stops_at_timeout.load(), 1);
        // The event handler refers to a local of this pass, so the engine is stopped before that
        // local goes out of scope.
        engine_->Stop();
    }
}

}  // namespace
