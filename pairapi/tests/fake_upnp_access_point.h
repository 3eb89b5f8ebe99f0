// An access point's UPnP device on the scripted control point, for the tests of the setup API's
// UPnP paths: the fake's finder registered in the test's registry and the device found by its
// UDN and by the WFA device type while the object lives.
#pragma once

#include <gtest/gtest.h>

#include "upnp/upnp_device.h"
#include "upnp_testing/fake_network.h"

extern "C" HRESULT DllRegisterServer();

class FakeUpnpAccessPoint {
public:
    static constexpr char16_t kUdn[] = u"uuid:00112233-4455-6677-8899-aabbccddeeff";

    FakeUpnpAccessPoint() {
        EXPECT_EQ(DllRegisterServer(), S_OK);
        upnp::DeviceRecord record;
        record.udn = kUdn;
        record.type = u"urn:schemas-wifialliance-org:device:WFADevice:1";
        device_ = upnp::Device::Create(record, std::vector<ComPtr<IUPnPService>>{});
        upnptest::FakeNetwork::Instance().Add(device_.Get());
    }
    ~FakeUpnpAccessPoint() { upnptest::FakeNetwork::Instance().Clear(); }

    IUPnPDevice* Device() const { return device_.Get(); }

private:
    ComPtr<upnp::Device> device_;
};
