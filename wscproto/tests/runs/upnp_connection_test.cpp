// The UPnP transport on the scripted fake control point: the WLANEvent reader, the actions'
// inputs and answers, Connect's failures, the service's replay to a new subscriber, and the
// callback's withdrawal when the connection goes while a delivery is in flight.
#include "upnp_access_point.h"

#include "connection_listener.h"
#include "test_support.h"
#include "upnp_connection.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>

namespace wsctest {
namespace {

using namespace std::chrono_literals;

// kMacText and kMac are the same address as text and as bytes. ReadsWlanEvents sends the first and
// compares the parsed address with the second, so they must change together.
const std::string kMacText = "02:5A:44:55:66:02";
const BYTE kMac[SC_MAC_LEN] = {0x02, 0x5A, 0x44, 0x55, 0x66, 0x02};

// Collects what a connection delivers. The lists are locked because a delivery can come on another
// thread than the test's, as in GoesOnlyOnceNoDeliveryIsInFlight.
class RecordingListener : public IConnectionListener {
public:
    void OnMessage(CScMessage* message) override {
        // The hook runs before the lock is taken, so one that blocks does not also block
        // Messages() or States(). The message is recorded only once the hook has returned.
        if (during)
            during();
        std::lock_guard<std::mutex> guard(mutex_);
        messages_.emplace_back(message);
    }
    void OnLinkEvent(int state) override {
        std::lock_guard<std::mutex> guard(mutex_);
        states_.push_back(state);
    }
    // Returns a copy, so the caller can look through it without the lock while deliveries go on.
    std::vector<CScMessagePtr> Messages() {
        std::lock_guard<std::mutex> guard(mutex_);
        return messages_;
    }
    std::vector<int> States() {
        std::lock_guard<std::mutex> guard(mutex_);
        return states_;
    }

    std::function<void()> during;  // set before events arrive

private:
    std::mutex mutex_;
    std::vector<CScMessagePtr> messages_;
    std::vector<int> states_;
};

// The event type takes 1 byte and the MAC text 17, so an empty body gives the 18 bytes of the
// first row in ReadsWlanEvents, and a one-byte body gives 19.
std::vector<uint8_t> WlanEvent(BYTE type, const std::string& mac, std::vector<uint8_t> body) {
    return WlanEventBytes(type, mac, ByteSpan(body.data(), body.size()));
}

// A body holding only a Message Type attribute.
std::vector<uint8_t> TypedBody(BYTE type) {
    // Type 0x1022, length 0x0001, then the value: five bytes in all, which is the bodySize the
    // rows below expect for such a body.
    return {0x10, 0x22, 0x00, 0x01, type};
}

// The connection gets pointers to the tracer, the listener and the device. Tests keep it in a
// local, so it is gone before these members are.
class UpnpConnectionTest : public ::testing::Test {
protected:
    // `relay` decides both directions: whether WLANEvents are taken, and whether Send invokes
    // PutWLANResponse or PutMessage. The connection is returned even when a failure was expected.
    std::unique_ptr<CUpnpConnection> Connect(bool relay, int expected = S_OK) {
        auto connection =
            std::make_unique<CUpnpConnection>(&tracer_, &listener_, ap_.Device(), relay);
        EXPECT_EQ(connection->Connect(), expected);
        return connection;
    }

    CRecordingTracer tracer_;
    RecordingListener listener_;
    UpnpAccessPoint ap_;
};

// One event and its outcome. With byteArray false, `bytes` is not used and the event carries a
// single VT_UI1 value. `trace` need only occur somewhere in the traced text.
struct WlanRow {
    const char* name;
    std::u16string variable;
    bool byteArray;
    std::vector<uint8_t> bytes;
    int bodySize;  // -1: dropped
    std::string trace;
};

// The first two rows are the two sides of the length limit: 18 bytes hold no body and are dropped,
// 19 hold one byte and are delivered. The other rows vary the event type, the variable's name, the
// value's type and the MAC text.
TEST_F(UpnpConnectionTest, ReadsWlanEvents) {
    const WlanRow rows[] = {
        {"EighteenBytes", u"WLANEvent", true, WlanEvent(2, kMacText, {}), -1,
         "1: WLAN Event with size=18"},
        {"NineteenBytes", u"WLANEvent", true, WlanEvent(2, kMacText, {0x42}), 1,
         "3: Received Message: "},
        {"TypeOne", u"WLANEvent", true, WlanEvent(1, kMacText, TypedBody(ScMsg_M1)), 5,
         "3: WlanEvent received type: 1, mac: 02:5A:44:55:66:02"},
        {"TypeTwo", u"WLANEvent", true, WlanEvent(2, kMacText, TypedBody(ScMsg_M1)), 5,
         "3: WlanEvent received type: 2, mac: 02:5A:44:55:66:02"},
        {"LowerCaseName", u"wlanevent", true, WlanEvent(2, kMacText, TypedBody(ScMsg_M1)), -1,
         "1: Unknown state variable event"},
        {"NotAByteArray", u"WLANEvent", false, {}, -1, "1: WLAN Event is not in VT_UI1 format"},
        {"DashedMacText", u"WLANEvent", true,
         WlanEvent(2, "02-5A-44-55-66-02", TypedBody(ScMsg_M1)), -1,
         "1: WLAN Event without a MAC address, dropped"},
        {"NonHexMacText", u"WLANEvent", true,
         WlanEvent(2, "02:5A:44:55:6G:02", TypedBody(ScMsg_M1)), -1,
         "1: WLAN Event without a MAC address, dropped"},
    };
    for (const WlanRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, since two rows expect the same line and the second could otherwise
        // pass on the first one's trace.
        tracer_.Clear();
        // A new listener and connection for each row, so the message counted below is this row's.
        // The connection goes at the end of the pass, before the next one subscribes.
        RecordingListener listener;
        CUpnpConnection connection(&tracer_, &listener, ap_.Device(), true);
        ASSERT_EQ(connection.Connect(), S_OK);
        ComVariant value = upnp::MakeByteArray(row.bytes);
        if (!row.byteArray) {
            // The array variant is replaced by an empty one before the type is set; writing the
            // type over it would lose hold of the array. The result has the element type of a byte
            // array without being an array.
            value = ComVariant();
            value.Get().vt = VT_UI1;
        }
        ap_.Service().FireEvent(row.variable, value);
        std::vector<CScMessagePtr> messages = listener.Messages();
        EXPECT_NE(tracer_.All().find(row.trace), std::string::npos) << tracer_.All();
        if (row.bodySize < 0) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0]->Body().size(), static_cast<size_t>(row.bodySize));
        EXPECT_EQ(std::memcmp(messages[0]->MacAddress(), kMac, SC_MAC_LEN), 0);
        // The one-byte body holds no whole attribute, so a message type is checked only for the
        // five-byte bodies.
        if (row.bodySize == 5) {
            EXPECT_EQ(messages[0]->Type(), static_cast<DWORD>(ScMsg_M1));
        }
    }
}

// A run that configures the access point itself takes no relayed message: another station's M1
// is not the access point's.
TEST_F(UpnpConnectionTest, TakesNoWlanEventUnlessRelaying) {
    auto connection = Connect(false);
    ap_.RelayRaw(WlanEvent(2, kMacText, TypedBody(ScMsg_M1)));
    EXPECT_TRUE(listener_.Messages().empty());
    EXPECT_TRUE(tracer_.Has("3: WLAN Event dropped: this run does not relay")) << tracer_.All();
}

// The device replays its last event to a new subscriber: an M1 of some earlier exchange.
TEST_F(UpnpConnectionTest, DropsTheReplayToANewSubscriber) {
    // Set before Connect, because the service replays it while the callback is being added.
    ap_.Service().SetInitialEvent(u"WLANEvent",
                                  upnp::MakeByteArray(WlanEvent(2, kMacText, TypedBody(ScMsg_M1))));
    auto connection = Connect(true);
    EXPECT_TRUE(listener_.Messages().empty());
    EXPECT_TRUE(tracer_.Has("3: WLAN Event from before the subscription, dropped"))
        << tracer_.All();
    // The same bytes are delivered now, so the first event was dropped for when it came and not
    // for what it held.
    ap_.RelayRaw(WlanEvent(2, kMacText, TypedBody(ScMsg_M1)));
    EXPECT_EQ(listener_.Messages().size(), 1u);
}

TEST_F(UpnpConnectionTest, PutWLANResponseAddressesThePeer) {
    auto connection = Connect(true);
    const BYTE peer[SC_MAC_LEN] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    // The peer's address is given as bytes and must arrive as upper-case hex pairs with colons. It
    // differs from kMac, so a mix-up of the two would show.
    connection->SetPeerMac(peer);
    std::vector<uint8_t> body = TypedBody(ScMsg_M2);
    CScMessagePtr message = CScMessage::Create(0, ByteSpan(body.data(), body.size()));
    EXPECT_EQ(connection->Send(*message, 7, nullptr), S_OK);
    // One call in all: Connect itself invokes no action.
    ASSERT_EQ(ap_.Calls().size(), 1u);
    UpnpCall call = ap_.Call(0);
    EXPECT_EQ(call.action, u"PutWLANResponse");
    EXPECT_EQ(call.body, body);
    EXPECT_EQ(call.eventType, 2);
    EXPECT_EQ(call.mac, "00:1B:2C:3D:4E:5F");
}

// The listener is checked straight after Send, so the answer to PutMessage has to be delivered
// before Send returns.
TEST_F(UpnpConnectionTest, PutMessageDeliversTheAnswer) {
    ap_.AnswerPutMessage([](const std::vector<uint8_t>&) { return TypedBody(ScMsg_M3); });
    auto connection = Connect(false);
    std::vector<uint8_t> body = TypedBody(ScMsg_M2);
    CScMessagePtr message = CScMessage::Create(0, ByteSpan(body.data(), body.size()));
    EXPECT_EQ(connection->Send(*message, 0, nullptr), S_OK);
    ASSERT_EQ(listener_.Messages().size(), 1u);
    EXPECT_EQ(listener_.Messages()[0]->Type(), static_cast<DWORD>(ScMsg_M3));
    EXPECT_TRUE(tracer_.Has("3: Received Message: M3")) << tracer_.All();
}

// An answer is a message only when it is a byte array.
TEST_F(UpnpConnectionTest, AnAnswerOfAnotherTypeIsAFailedAction) {
    for (const char16_t* action : {u"PutMessage", u"GetDeviceInfo"}) {
        ap_.Service().SetAction(action,
                                [](const std::vector<ComVariant>&, std::vector<ComVariant>* out) {
                                    ComVariant text;
                                    // The string is in place before the type says VT_BSTR, so the
                                    // variant never claims a string it does not hold.
                                    text.Get().bstrVal = SysAllocString(u"M1");
                                    text.Get().vt = VT_BSTR;
                                    out->push_back(text);
                                    // The action itself succeeds, so the errors expected below can
                                    // come only from the type of the output.
                                    return S_OK;
                                });
    }
    auto connection = Connect(false);
    std::vector<uint8_t> body = TypedBody(ScMsg_M2);
    CScMessagePtr message = CScMessage::Create(0, ByteSpan(body.data(), body.size()));
    EXPECT_EQ(connection->PutMessage(*message), UPNP_E_ERROR_PROCESSING_RESPONSE);
    EXPECT_EQ(connection->GetDeviceInfo(), UPNP_E_ERROR_PROCESSING_RESPONSE);
    EXPECT_TRUE(listener_.Messages().empty());
    // 0x80040216 is UPNP_E_ERROR_PROCESSING_RESPONSE as the trace prints it.
    EXPECT_TRUE(tracer_.Has("1: PutMessage failed, hresult: 0x80040216")) << tracer_.All();
    EXPECT_TRUE(tracer_.Has("1: InvokeGetDeviceInfo failed, hresult: 0x80040216"));
}

// Three stages at which Connect can fail: no device at all, a device with an empty list of
// services, and a service that refuses the callback. Each gives its own result.
TEST_F(UpnpConnectionTest, ConnectFailures) {
    CUpnpConnection noDevice(&tracer_, &listener_, nullptr, true);
    EXPECT_EQ(noDevice.Connect(), E_POINTER);

    auto bare = upnp::Device::Create(upnp::DeviceRecord{}, std::vector<ComPtr<IUPnPService>>{});
    CUpnpConnection noService(&tracer_, &listener_, bare.Get(), true);
    EXPECT_EQ(noService.Connect(), E_INVALIDARG);

    ap_.Service().FailAddCallback(E_FAIL);
    // The returned connection is dropped at once, so the check for callbacks below covers both the
    // failed Connect and the destructor.
    Connect(true, E_FAIL);
    EXPECT_TRUE(tracer_.Has("1: Run(STA) : AddCallback failed - HRESULT 0x80004005"))
        << tracer_.All();
    EXPECT_FALSE(ap_.Service().HasCallbacks());
}

// The connection goes while a WLANEvent is being delivered: its end waits for that delivery, and
// the service keeps no callback into it.
TEST_F(UpnpConnectionTest, GoesOnlyOnceNoDeliveryIsInFlight) {
    // `entered` tells the test that the delivery has reached the listener; `release` lets that
    // delivery finish.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    listener_.during = [&] {
        entered.set_value();
        released.wait();
    };
    auto connection = Connect(true);
    auto event = std::async(std::launch::async,
                            [&] { ap_.RelayRaw(WlanEvent(2, kMacText, TypedBody(ScMsg_M1))); });
    // Without this wait the connection could be gone before the event is fired, and nothing would
    // be in flight.
    entered.get_future().wait();
    auto closing = std::async(std::launch::async, [&] { connection.reset(); });
    // A timeout here means the destructor is still waiting for the delivery. Had it returned
    // early, the future would be ready.
    EXPECT_EQ(closing.wait_for(100ms), std::future_status::timeout);
    release.set_value();
    closing.wait();
    event.wait();
    EXPECT_FALSE(ap_.Service().HasCallbacks());
    // The hook must go before the second event: if a callback were still there, the hook would set
    // `entered` twice and throw, instead of the count below showing the extra message.
    listener_.during = nullptr;
    ap_.RelayRaw(WlanEvent(2, kMacText, TypedBody(ScMsg_M1)));
    EXPECT_EQ(listener_.Messages().size(), 1u);
}

}  // namespace
}  // namespace wsctest
