// The UPnP device object against hostapd serving its WFADevice on a veth pair (the control point
// libupnp.so registered in the test's registry, the test thread in the station's namespace):
// made without connecting it sends nothing and the first search comes with the registrar; made
// connected for a name no device answers to it fails with no object; a UDN in other letter case
// than hostapd announces is found through the enumeration; the engine's UPnP mode reads
// hostapd's settings through the device.
#include <fstream>
#include <memory>
#include <sstream>

#include <dlfcn.h>
#include <stdlib.h>

#include "api_fixture.h"
#include "krl_attr_items.h"
#include "krl_credential_list.h"
#include "krl_upnp_device.h"
#include "pairapi_testing/engine_test_support.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/ipv4_network.h"
#include "peer_testing/peer_network.h"
#include "peer_testing/peer_tests.h"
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

    std::unique_ptr<krltest::PeerNetwork> network_;
    std::unique_ptr<krltest::Ipv4PeerNetwork> ipv4_;
    std::unique_ptr<krltest::HostapdPeer> hostapd_;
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
    ComPtr<IKrlUpnpDevice> device;
    ASSERT_EQ(api_->CreateUpnpDevice(ComBstr(kUdn).Get(), VARIANT_TRUE, device.Put()), S_OK);
    ComPtr<IKrlEngine> engine;
    ASSERT_EQ(api_->CreateEngine(KrlEngMode_DiscoverAp, nullptr, device.Get(), engine.Put()), S_OK);
    ComPtr<CEngineRecorder> events = CEngineRecorder::Create();
    ASSERT_EQ(engine->SetListener(events.Get()), S_OK);
    ASSERT_EQ(engine->SetPin(ComBstr(u"12345670").Get()), S_OK);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events->events.WaitForItem([](const EngineEvent& item) {
        return item.event == KrlEngEvt_ProtocolSuccess || item.event == KrlEngEvt_ProtocolFailed;
    })) << hostapd_->Log();
    EXPECT_EQ(events->Numbers(false),
              (std::vector<int>{KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_StartProtocol,
                                KrlEngEvt_ReceivedCredentials, KrlEngEvt_ProtocolSuccess}))
        << hostapd_->Log();
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(engine->GetProtocolCredentials(credentials.Put()), S_OK);
    const char16_t* reason = nullptr;
    ComPtr<IKrlAttrList> credential = FirstCredential(credentials.Get(), &reason);
    ASSERT_TRUE(credential);
    EXPECT_EQ(TextItem(credential.Get(), KrlAttr_SSID), u"KrlPeerNet");
    engine->Stop();
}

}  // namespace
