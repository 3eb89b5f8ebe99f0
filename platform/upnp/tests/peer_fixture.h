// What the control point's peer tests share: a peer network with IPv4 whose station namespace
// the test thread (and so the control point) runs in, the server registered in a temporary
// registry and a finder made through CoCreateInstance, and a callback that records events.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/object_base.h"
#include "peer_testing/ipv4_network.h"
#include "peer_testing/peer_network.h"
#include "upnp/upnp.h"

namespace upnppeer {

struct Event {
    std::u16string name;
    ComVariant value;
};

class RecordingCallback final : public ComObject<RecordingCallback, IUPnPServiceCallback> {
public:
    HRESULT StateVariableChanged(IUPnPService* service, LPCWSTR name, VARIANT value) override;
    HRESULT ServiceInstanceDied(IUPnPService* service) override;

    std::vector<Event> Events();
    // True once `check` holds for the events (or the death flag); false after `limit`.
    bool WaitFor(const std::function<bool(const std::vector<Event>&, bool died)>& check,
                 std::chrono::milliseconds limit);

private:
    friend class ComObject<RecordingCallback, IUPnPServiceCallback>;
    RecordingCallback() = default;

    std::mutex events_lock_;
    std::condition_variable events_changed_;
    std::vector<Event> events_;
    bool died_ = false;
};

class PeerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ComPtr<IUPnPDevice> FindByUdn(const std::string& udn, HRESULT* result = nullptr);
    ComPtr<IUPnPService> WscService(IUPnPDevice* device);

    std::unique_ptr<krltest::PeerNetwork> network_;
    std::unique_ptr<krltest::Ipv4PeerNetwork> ipv4_;
    ComPtr<IUPnPDeviceFinder> finder_;
};

// The WSC service's identifier and the WFA device type.
inline const std::u16string kServiceId = u"urn:wifialliance-org:serviceId:WFAWLANConfig1";
inline const std::u16string kDeviceType = u"urn:schemas-wifialliance-org:device:WFADevice:1";

}  // namespace upnppeer
