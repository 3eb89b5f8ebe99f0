// The UPnP device object on the scripted control point: found by UDN, by the enumeration when the
// UDN differs in letter case, searched only when asked or on first use and then kept, and the
// failures of a process without a registered device finder and of a name no device answers to.
#include <gtest/gtest.h>

#include "com/bstr.h"
#include "krl_upnp_device.h"
#include "registry_testing/temp_registry.h"
#include "upnp/upnp_device.h"
#include "upnp_testing/fake_network.h"
#include "upnp_testing/fake_service.h"

// These are called directly to choose whether the device finder's class is registered, and so
// whether a search can be made at all.
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

namespace {

// In lower case, as the fake device announces it; the letter case test asks for the same name in
// capitals.
const std::u16string kUdn = u"uuid:87654321-9abc-def0-1234-56789abcdef0";
const std::u16string kServiceId = u"urn:wifialliance-org:serviceId:WFAWLANConfig1";

// One instance serves the whole process, so devices and failures set by one test last until they
// are removed.
upnptest::FakeNetwork& Network() {
    return upnptest::FakeNetwork::Instance();
}

ComPtr<IKrlUpnpDevice> Created(const std::u16string& name, bool connect, HRESULT expected) {
    ComPtr<IKrlUpnpDevice> device;
    EXPECT_EQ(CreateKrlUpnpDevice(ComBstr(name).Get(), connect, device.Put()), expected);
    // An object must come back exactly when creation succeeds; a failure must leave the pointer
    // null.
    EXPECT_EQ(device.Get() != nullptr, SUCCEEDED(expected));
    return device;
}

// GetDevice searches if no device has been found yet, so calling this can raise the search count.
// On an expected failure the result is null.
ComPtr<IUPnPDevice> DeviceOf(IKrlUpnpDevice* device, HRESULT expected = S_OK) {
    ComPtr<IUPnPDevice> found;
    CKrlUpnpDevice* object = CKrlUpnpDevice::FromInterface(device);
    EXPECT_NE(object, nullptr);
    if (object) {
        EXPECT_EQ(object->GetDevice(found.Put()), expected);
    }
    return found;
}

TEST(UpnpDeviceWithoutFinder, ConnectFailsWithTheCreationResultAndALaterUseToo) {
    // The fixture below registers the class and does not undo it, so this test removes it first to
    // be independent of the order of tests.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    Created(kUdn, true, REGDB_E_CLASSNOTREG);
    // Without connecting, creation does not need the finder. The same error that stopped the
    // connected creation therefore appears only at first use.
    ComPtr<IKrlUpnpDevice> device = Created(kUdn, false, S_OK);
    EXPECT_FALSE(DeviceOf(device.Get(), REGDB_E_CLASSNOTREG));
    EXPECT_EQ(CreateKrlUpnpDevice(ComBstr(kUdn).Get(), false, nullptr), E_POINTER);
}

class UpnpDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DllRegisterServer(), S_OK);
        service_ = upnptest::FakeService::Create(
            kServiceId, u"urn:schemas-wifialliance-org:service:WFAWLANConfig:1");
        upnp::DeviceRecord record;
        record.udn = kUdn;
        record.type = u"urn:schemas-wifialliance-org:device:WFADevice:1";
        record.friendly_name = u"PeerAp";
        device_ = upnp::Device::Create(
            record, std::vector<ComPtr<IUPnPService>>{ComPtr<IUPnPService>(service_.Get())});
        Network().Add(device_.Get());
        // The network's counter is not reset between tests. Taking its value last in the setup
        // lets Searches() count only what the test itself causes.
        searches_ = Network().Searches();
    }
    void TearDown() override {
        // Both the failure setting and the devices live in the shared network and would otherwise
        // reach the next test.
        Network().FailSearches(S_OK);
        Network().Clear();
    }
    int Searches() const { return Network().Searches() - searches_; }

    ComPtr<upnptest::FakeService> service_;
    ComPtr<upnp::Device> device_;
    int searches_ = 0;
};

TEST_F(UpnpDevice, WithoutConnectSearchesOnFirstUseOnlyAndKeepsTheDevice) {
    ComPtr<IKrlUpnpDevice> device = Created(kUdn, false, S_OK);
    EXPECT_EQ(Searches(), 0);
    EXPECT_EQ(DeviceOf(device.Get()).Get(), static_cast<IUPnPDevice*>(device_.Get()));
    EXPECT_EQ(Searches(), 1);
    // Neither this second use nor GetService may search again: the count stays at 1 because the
    // first device found is kept and the service is taken from it.
    DeviceOf(device.Get());
    ComPtr<IUPnPService> service;
    EXPECT_EQ(CKrlUpnpDevice::FromInterface(device.Get())->GetService(service.Put()), S_OK);
    EXPECT_EQ(service.Get(), static_cast<IUPnPService*>(service_.Get()));
    EXPECT_EQ(Searches(), 1);
    EXPECT_EQ(CKrlUpnpDevice::FromInterface(device.Get())->GetDevice(nullptr), E_POINTER);
}

// The search by name misses a UDN in other letter case, so the enumeration has to compare names
// without regard to case. The price is a second search.
TEST_F(UpnpDevice, AUdnInAnotherLetterCaseIsFoundByTheEnumeration) {
    ComPtr<IKrlUpnpDevice> device =
        Created(u"UUID:87654321-9ABC-DEF0-1234-56789ABCDEF0", true, S_OK);
    EXPECT_EQ(Searches(), 2);  // FindByUDN found nothing, FindByType did
    EXPECT_EQ(DeviceOf(device.Get()).Get(), static_cast<IUPnPDevice*>(device_.Get()));
}

TEST_F(UpnpDevice, ANameNoDeviceAnswersFailsAndALaterUseSearchesAgain) {
    Created(u"uuid:00000000-0000-0000-0000-000000000000", true, E_FAIL);
    ComPtr<IKrlUpnpDevice> device = Created(kUdn, false, S_OK);
    // The transport error reaches the caller as E_FAIL, unlike the missing class above, whose own
    // code is passed on.
    Network().FailSearches(UPNP_E_TRANSPORT_ERROR);
    EXPECT_FALSE(DeviceOf(device.Get(), E_FAIL));
    Network().FailSearches(S_OK);
    // A failed search is not remembered: the same object finds the device once searches work
    // again.
    EXPECT_TRUE(DeviceOf(device.Get()));
}

}  // namespace
