/*
 * Joins two frame endpoints back to back: frames the UPnP bridge hands to its sink go out on the
 * packet channel, and frames from the channel go into the bridge. The access point keeps the calls
 * made on it, and the query methods read them by index. The device is put on the fake network
 * before either sink is attached, and both sinks are detached before it is cleared.
 */
#include "wired_relay.h"

#include <gtest/gtest.h>

#include "frame_sink.h"
#include "packet_channel.h"
#include "upnp_access_point.h"
#include "upnp_relay_bridge.h"
#include "upnp_testing/fake_network.h"

extern "C" HRESULT DllRegisterServer();  // the scripted control point's

struct WiredRelay::Parts {
    explicit Parts(const krltest::PeerNetwork& network)
        : bridge(ap, krltest::MacText(network.StationMac()), events),
          wire(network.ApNamespace(), network.ApInterface(), events),
          to_wire([this](const BYTE* frame, UINT length) { wire.SendPacket(frame, length, 0); }),
          from_wire(
              [this](const BYTE* frame, UINT length) { bridge.SendPacket(frame, length, 0); }) {}

    // Declaration order matters: the bridge and the channel are built from the members above them,
    // and the sinks, declared last, are destroyed first.
    wsctest::RunRecorder events;
    wsctest::UpnpAccessPoint ap;
    wsctest::RelayBridge bridge;
    wsctest::PacketChannel wire;
    wsctest::FrameSink to_wire;
    wsctest::FrameSink from_wire;
};

WiredRelay::WiredRelay(const krltest::PeerNetwork& network)
    : parts_(std::make_unique<Parts>(network)) {
    // A failed expectation marks the test as failed but does not stop the construction.
    EXPECT_EQ(DllRegisterServer(), S_OK);
    upnptest::FakeNetwork::Instance().Add(parts_->ap.Device());
    parts_->bridge.Attach(&parts_->to_wire);
    parts_->wire.Attach(&parts_->from_wire);
}

WiredRelay::~WiredRelay() {
    // Detaching comes first because the sinks are destroyed before the bridge and the channel that
    // were given their addresses.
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
        // Also the answer for an attribute that is missing or not one byte long; it equals neither
        // 1 nor 0, so WaitForSelected passes over such a call.
        return -1;
    }
    return value[0];
}

long WiredRelay::WaitForSelected(size_t from, bool selected, std::chrono::milliseconds limit) {
    for (long index;
         (index = parts_->ap.WaitForAction(u"SetSelectedRegistrar", from, limit)) >= 0;) {
        if (SelectedRegistrar(static_cast<size_t>(index)) == (selected ? 1 : 0))
            return index;
        // Resumes after the call just rejected, with a fresh limit: waiting for 1 from call 3, a 0
        // at call 3 moves the search to call 4.
        from = static_cast<size_t>(index) + 1;
    }
    return -1;
}
