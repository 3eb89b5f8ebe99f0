// The UPnP device object against hostapd serving its WFADevice on a veth pair (the control point
// libupnp.so registered in the test's registry, the test thread in the station's namespace):
// made without connecting it sends nothing and the first search comes with the registrar; made
// connected for a name no device answers to it fails with no object; a UDN in other letter case
// than hostapd announces is found through the enumeration; the engine's UPnP mode reads
// hostapd's settings through the device and gives it a new network.
#include <fstream>
#include <memory>
#include <sstream>

#include <dlfcn.h>
#include <stdlib.h>

#include "api_fixture.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_credential_list.h"
#include "krl_upnp_device.h"
#include "pairapi_testing/engine_test_support.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/ipv4_network.h"
#include "peer_testing/peer_network.h"
#include "peer_testing/peer_tests.h"
#include "registry_testing/temp_registry.h"
#include "win32/text.h"

namespace {

const std::u16string kUdn = u"uuid:87654321-9abc-def0-1234-56789abcdef0";  // the HostapdPeer's

// Packets the calling thread's namespace has sent on `interface` so far.
long SentPackets(const std::string& interface) {
    std::ifstream dev("/proc/thread-self/net/dev");
    for (std::string line; std::getline(dev, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos ||
            line.substr(0, colon).find(interface) == std::string::npos)
            continue;
        std::istringstream fields(line.substr(colon + 1));
        long value = 0;
        for (int i = 0; i < 10 && fields >> value; ++i) {
        }
        return value;  // the tenth field: transmitted packets
    }
    return -1;
}

class UpnpDevicePeer : public ApiFixture {
protected:
    void SetUp() override {
        KRL_REQUIRE_PEER_TESTS();
        network_ = std::make_unique<krltest::PeerNetwork>("d");
        ASSERT_TRUE(network_->Ready()) << network_->Error();
        ipv4_ = std::make_unique<krltest::Ipv4PeerNetwork>(*network_);
        ASSERT_TRUE(ipv4_->Ready());
        setenv("KRL_UPNP_INTERFACE", network_->StationInterface().c_str(), 1);
        setenv("KRL_UPNP_SEARCH_MS", "1500", 1);
        void* library = dlopen(UPNP_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        auto register_server = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(register_server, nullptr);
        ASSERT_EQ(register_server(), S_OK);
        krltest::ApNetwork ap;
        ap.apPin = "12345670";
        ap.upnpInterface = network_->ApInterface();
        hostapd_ = std::make_unique<krltest::HostapdPeer>(*network_, ap);
        ASSERT_TRUE(hostapd_->Ready()) << hostapd_->Log();
        StartInitialised(VendorAdapterSection());
    }
    void TearDown() override {
        ApiFixture::TearDown();
        hostapd_.reset();
        ipv4_.reset();
        network_.reset();
    }

    std::u16string FoundUdn(IKrlUpnpDevice* device) {
        ComPtr<IUPnPDevice> found;
        EXPECT_EQ(CKrlUpnpDevice::FromInterface(device)->GetDevice(found.Put()), S_OK);
        ComBstr udn;
        if (found)
            found->get_UniqueDeviceName(udn.Put());
        return std::u16string(udn.View());
    }

    // One run of the engine's UPnP mode on hostapd's device with its PIN (giving it `network`
    // when set), the events up to its result in run_events_; the stopped engine, or null when no
    // result came.
    ComPtr<IKrlEngine> RunThroughDevice(KrlEngineMode mode, IKrlAttrList* network) {
        ComPtr<IKrlUpnpDevice> device;
        ComPtr<IKrlEngine> engine;
        events_ = CEngineRecorder::Create();
        if (api_->CreateUpnpDevice(ComBstr(kUdn).Get(), VARIANT_TRUE, device.Put()) != S_OK ||
            api_->CreateEngine(mode, nullptr, device.Get(), engine.Put()) != S_OK ||
            engine->SetListener(events_.Get()) != S_OK ||
            (network && engine->SetCredentials(network) != S_OK) ||
            engine->SetPin(ComBstr(u"12345670").Get()) != S_OK || engine->Start() != S_OK) {
            ADD_FAILURE() << "the engine did not start";
            return {};
        }
        const bool ended = events_->events.WaitForItem([](const EngineEvent& item) {
            return item.event == KrlEngEvt_ProtocolSuccess ||
                   item.event == KrlEngEvt_ProtocolFailed;
        });
        run_events_ = events_->Numbers(false);
        engine->Stop();
        if (!ended) {
            ADD_FAILURE() << "no result:\n" << hostapd_->Log();
            return {};
        }
        return engine;
    }
    static ComPtr<IKrlAttrList> EngineCredential(IKrlEngine* engine) {
        ComPtr<IKrlAttrList> credentials;
        engine->GetProtocolCredentials(credentials.Put());
        const char16_t* reason = nullptr;
        return credentials ? FirstCredential(credentials.Get(), &reason) : ComPtr<IKrlAttrList>();
    }

    std::unique_ptr<krltest::PeerNetwork> network_;
    std::unique_ptr<krltest::Ipv4PeerNetwork> ipv4_;
    std::unique_ptr<krltest::HostapdPeer> hostapd_;
    ComPtr<CEngineRecorder> events_;
    std::vector<int> run_events_;
};

TEST_F(UpnpDevicePeer, WithoutConnectingNothingIsSentUntilTheRegistrarSearches) {
    const std::string& interface = network_->StationInterface();
    const long before = SentPackets(interface);
    ASSERT_GE(before, 0);
    ComPtr<IKrlUpnpDevice> device;
    ASSERT_EQ(api_->CreateUpnpDevice(ComBstr(kUdn).Get(), VARIANT_FALSE, device.Put()), S_OK);
    EXPECT_EQ(SentPackets(interface), before);
    ComPtr<IKrlSupplicant> registrar;
    ASSERT_EQ(api_->CreateSupplicant(nullptr, device.Get(), KrlSuppType_Registrar_GetApCredentials,
                                     registrar.Put()),
              S_OK);
    EXPECT_GT(SentPackets(interface), before);
    EXPECT_EQ(FoundUdn(device.Get()), kUdn);
}

TEST_F(UpnpDevicePeer, ConnectingToANameNoDeviceAnswersFails) {
    ComPtr<IKrlUpnpDevice> device;
    EXPECT_EQ(api_->CreateUpnpDevice(ComBstr(u"uuid:00000000-0000-0000-0000-000000000000").Get(),
                                     VARIANT_TRUE, device.Put()),
              E_FAIL);
    EXPECT_FALSE(device);
}

TEST_F(UpnpDevicePeer, AUdnInOtherLetterCaseIsFoundThroughTheEnumeration) {
    ComPtr<IKrlUpnpDevice> device;
    ASSERT_EQ(api_->CreateUpnpDevice(ComBstr(u"UUID:87654321-9ABC-DEF0-1234-56789ABCDEF0").Get(),
                                     VARIANT_TRUE, device.Put()),
              S_OK);
    EXPECT_EQ(FoundUdn(device.Get()), kUdn);
    bool by_udn_failed = false;
    for (const std::u16string& line : recorder_->traces.Items()) {
        by_udn_failed |= line.find(u"unable to locate UPnP device by udn") != std::u16string::npos;
    }
    EXPECT_TRUE(by_udn_failed);
}

// The engine's UPnP mode reads hostapd's settings through its device with the access point's PIN.
TEST_F(UpnpDevicePeer, TheEnginesUpnpModeReadsTheAccessPointsSettings) {
    ComPtr<IKrlEngine> engine = RunThroughDevice(KrlEngMode_DiscoverAp, nullptr);
    ASSERT_TRUE(engine);
    EXPECT_EQ(run_events_,
              (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_StartProtocol,
                                KrlEngEvt_ReceivedCredentials, KrlEngEvt_ProtocolSuccess}))
        << hostapd_->Log();
    ComPtr<IKrlAttrList> credential = EngineCredential(engine.Get());
    ASSERT_TRUE(credential);
    EXPECT_EQ(TextItem(credential.Get(), KrlAttr_SSID), u"KrlPeerNet");
}

// The engine's UPnP mode gives hostapd a new network through its device (the network carries no
// MAC address: there is no scan entry to take it from); hostapd runs with it and a read through
// the device gives it back.
TEST_F(UpnpDevicePeer, TheEnginesUpnpModeSetsTheAccessPointsNetwork) {
    ComPtr<IKrlAttrList> network;
    ASSERT_EQ(CreateKrlAttrList(network.Put()), S_OK);
    AddI2Item(network.Get(), KrlAttr_NetworkIndex, 1);
    AddTextItem(network.Get(), KrlAttr_SSID, u"KrlPeerNew");
    AddI2Item(network.Get(), KrlAttr_AuthenticationType, KrlAuthType_WPA2PSK);
    AddI2Item(network.Get(), KrlAttr_EncryptionType, KrlEncryptType_AES);
    AddTextItem(network.Get(), KrlAttr_NetworkKey, u"new-peer-Passphrase");
    ASSERT_TRUE(RunThroughDevice(KrlEngMode_ConfigureAp, WrapCredential(network.Get()).Get()));
    // Nothing is received from an access point that is set: no 12.
    EXPECT_EQ(run_events_, (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting,
                                             KrlEngEvt_StartProtocol, KrlEngEvt_ProtocolSuccess}))
        << hostapd_->Log();
    const std::string config = hostapd_->WaitForConfigValue("ssid", "KrlPeerNew");
    EXPECT_EQ(krltest::ConfigValue(config, "ssid"), "KrlPeerNew") << config;
    EXPECT_EQ(krltest::ConfigValue(config, "passphrase"), "new-peer-Passphrase") << config;

    ComPtr<IKrlEngine> reader = RunThroughDevice(KrlEngMode_DiscoverAp, nullptr);
    ASSERT_TRUE(reader);
    ComPtr<IKrlAttrList> credential = EngineCredential(reader.Get());
    ASSERT_TRUE(credential);
    EXPECT_EQ(TextItem(credential.Get(), KrlAttr_SSID), u"KrlPeerNew");
    EXPECT_EQ(TextItem(credential.Get(), KrlAttr_NetworkKey), u"new-peer-Passphrase");
}

}  // namespace
