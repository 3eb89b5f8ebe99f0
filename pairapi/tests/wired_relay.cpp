#include "wired_relay.h"

#include <gtest/gtest.h>

#include "packet_channel.h"
#include "upnp_access_point.h"
#include "upnp_relay_bridge.h"
#include "upnp_testing/fake_network.h"

extern "C" HRESULT DllRegisterServer();  // the scripted control point's

namespace {

// Hands the frames given to it as a run's received packets to a listener's SendPacket: the glue
// between the relay's two ends, each of which delivers into a run.
class FramesTo final : public ISupplicant {
public:
    explicit FramesTo(ISupplicantListener& next) : next_(next) {}
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    INT SetListener(ISupplicantListener*) override { return 0; }
    INT SetEnrolleeInfo(const EnrolleeInfo*) override { return 0; }
    INT StartProtocol() override { return 0; }
    INT StopProtocol() override { return 0; }
    INT SetCredentials(const BYTE*, UINT) override { return 0; }
    INT PacketReceived(const BYTE* frame, UINT length) override {
        next_.SendPacket(frame, length, 0);
        return 0;
    }
    INT LinkEvent(SuppLink, const void*, UINT) override { return 0; }
    INT SetMessageExtension(INT, bool, const BYTE*, UINT) override { return 0; }

private:
    ISupplicantListener& next_;
};

}  // namespace

struct WiredRelay::Parts {
    explicit Parts(const krltest::PeerNetwork& network)
        : bridge(ap, krltest::MacText(network.StationMac()), events),
          wire(network.ApNamespace(), network.ApInterface(), events),
          to_wire(wire),
          from_wire(bridge) {}

    wsctest::RunRecorder events;
    wsctest::UpnpAccessPoint ap;
    wsctest::RelayBridge bridge;
    wsctest::PacketChannel wire;
    FramesTo to_wire;
    FramesTo from_wire;
};

WiredRelay::WiredRelay(const krltest::PeerNetwork& network)
    : parts_(std::make_unique<Parts>(network)) {
    EXPECT_EQ(DllRegisterServer(), S_OK);
    upnptest::FakeNetwork::Instance().Add(parts_->ap.Device());
    parts_->bridge.Attach(&parts_->to_wire);
    parts_->wire.Attach(&parts_->from_wire);
}

WiredRelay::~WiredRelay() {
    parts_->wire.Detach();
    parts_->bridge.Detach();
    upnptest::FakeNetwork::Instance().Clear();
}

bool WiredRelay::Ready() const {
    return parts_->wire.Ready();
}

size_t WiredRelay::Calls() const {
    return parts_->ap.Calls().size();
}

int WiredRelay::SelectedRegistrar(size_t index) const {
    const wsctest::UpnpCall call = parts_->ap.Call(index);
    std::vector<uint8_t> value;
    if (call.action != u"SetSelectedRegistrar" ||
        !wsctest::FindAttribute(call.body, 0x1041, &value) || value.size() != 1) {
        return -1;
    }
    return value[0];
}

long WiredRelay::WaitForSelected(size_t from, bool selected, std::chrono::milliseconds limit) {
    for (long index;
         (index = parts_->ap.WaitForAction(u"SetSelectedRegistrar", from, limit)) >= 0;) {
        if (SelectedRegistrar(static_cast<size_t>(index)) == (selected ? 1 : 0))
            return index;
        from = static_cast<size_t>(index) + 1;
    }
    return -1;
}
