// The control point against the tests' own publisher, for what hostapd cannot be made to do: a
// first NOTIFY before the SUBSCRIBE's answer and SEQs out of order, a subscription kept from one
// callback to the next, a short grant renewed, a refused renewal reported and a held one
// outlived, descriptions that break a rule (on another host, oversized, too many or too long
// headers, another UDN), a service's exchanges on the connection the device keeps open, a SOAP
// answer with too many nodes, and a NOTIFY with a SID nobody subscribed.
#include <chrono>
#include <thread>

#include "peer_fixture.h"
#include "upnp/variant_arguments.h"
#include "upnp_testing/test_publisher.h"

namespace {

using namespace std::chrono_literals;
using krltest::Ipv4PeerNetwork;
using upnppeer::Event;
using upnppeer::RecordingCallback;

class PublisherUpnp : public upnppeer::PeerFixture {
protected:
    // Starts the publisher in the access point's namespace.
    void Publish(upnptest::PublisherScript script) {
        script_ = script;
        ipv4_->InApNamespace([&] {
            publisher_ = std::make_unique<upnptest::TestPublisher>(Ipv4PeerNetwork::kApAddress,
                                                                   std::move(script));
        });
        ASSERT_TRUE(publisher_ && publisher_->Ready());
    }
    // The publisher's WSC service, found by its UDN.
    ComPtr<IUPnPService> Service() {
        device_ = FindByUdn(script_.udn);
        EXPECT_TRUE(device_);
        return WscService(device_.Get());
    }
    // Publishes `script`, finds its service and registers `callback` with it.
    ComPtr<IUPnPService> Subscribed(const upnptest::PublisherScript& script,
                                    RecordingCallback* callback) {
        Publish(script);
        if (HasFatalFailure())
            return nullptr;
        ComPtr<IUPnPService> service = Service();
        EXPECT_TRUE(service);
        if (service) {
            EXPECT_EQ(service->AddCallback(static_cast<IUPnPServiceCallback*>(callback)), S_OK);
        }
        return service;
    }
    void TearDown() override {
        device_.Reset();
        publisher_.reset();
        PeerFixture::TearDown();
    }

    // A propertyset whose STAStatus is `value`.
    static std::string Status(int value) {
        return upnptest::PropertySet("STAStatus", std::to_string(value));
    }
    static std::vector<int> Statuses(const std::vector<Event>& events) {
        std::vector<int> values;
        for (const Event& event : events) {
            if (event.name == u"STAStatus" && event.value.Get().vt == VT_UI1)
                values.push_back(event.value.Get().bVal);
        }
        return values;
    }

    upnptest::PublisherScript script_;
    std::unique_ptr<upnptest::TestPublisher> publisher_;
    ComPtr<IUPnPDevice> device_;
};

TEST_F(PublisherUpnp, EarlyAndOutOfOrderNotifiesAreDeliveredInOrder) {
    upnptest::PublisherScript script;
    script.early_events = {{0, Status(1)}};
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    ComPtr<IUPnPService> service = Subscribed(script, callback.Get());
    ASSERT_TRUE(service);
    // The first event, sent before the SUBSCRIBE was answered, was delivered before AddCallback
    // returned.
    EXPECT_EQ(Statuses(callback->Events()), std::vector<int>{1});

    EXPECT_EQ(publisher_->Notify(2, Status(3)), 200);
    EXPECT_EQ(publisher_->Notify(1, Status(2)), 200);
    EXPECT_TRUE(callback->WaitFor(
        [](const std::vector<Event>& events, bool) { return Statuses(events).size() == 3; }, 5s));
    EXPECT_EQ(Statuses(callback->Events()), (std::vector<int>{1, 2, 3}));
}

TEST_F(PublisherUpnp, SubscriptionOutlivesItsCallbacksUntilTheServiceIsReleased) {
    upnptest::PublisherScript script;
    script.early_events = {{0, Status(1)}};
    ComPtr<RecordingCallback> first = RecordingCallback::Create();
    ComPtr<IUPnPService> service = Subscribed(script, first.Get());
    ASSERT_TRUE(service);
    ComPtr<IKrlUpnpServiceCallbacks> callbacks;
    ASSERT_EQ(service.As(&callbacks), S_OK);
    EXPECT_EQ(callbacks->RemoveCallback(static_cast<IUPnPServiceCallback*>(first.Get())), S_OK);

    // The next callback joins the subscription that is there: no SUBSCRIBE, no replay.
    ComPtr<RecordingCallback> second = RecordingCallback::Create();
    ASSERT_EQ(service->AddCallback(static_cast<IUPnPServiceCallback*>(second.Get())), S_OK);
    EXPECT_EQ(publisher_->Requests("SUBSCRIBE"), 1u);
    EXPECT_EQ(publisher_->Requests("UNSUBSCRIBE"), 0u);
    EXPECT_TRUE(second->Events().empty());
    EXPECT_EQ(publisher_->Notify(1, Status(2)), 200);
    EXPECT_TRUE(second->WaitFor(
        [](const std::vector<Event>& events, bool) { return !events.empty(); }, 5s));
    EXPECT_EQ(Statuses(second->Events()), std::vector<int>{2});
    EXPECT_EQ(Statuses(first->Events()), std::vector<int>{1});

    EXPECT_EQ(callbacks->RemoveCallback(static_cast<IUPnPServiceCallback*>(second.Get())), S_OK);
    callbacks.Reset();
    service.Reset();
    device_.Reset();
    EXPECT_TRUE(publisher_->WaitForRequests("UNSUBSCRIBE", 1, 5s));
}

TEST_F(PublisherUpnp, ShortGrantIsRenewedBeforeItRunsOut) {
    upnptest::PublisherScript script;
    script.early_events = {{0, Status(1)}};
    script.granted_seconds = 4;
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    ComPtr<IUPnPService> service = Subscribed(script, callback.Get());
    ASSERT_TRUE(service);
    // The first SUBSCRIBE and its renewal, well before the 4 s run out.
    EXPECT_TRUE(publisher_->WaitForRequests("SUBSCRIBE", 2, 3500ms));
    EXPECT_EQ(publisher_->Notify(1, Status(2)), 200);
    EXPECT_TRUE(callback->WaitFor(
        [](const std::vector<Event>& events, bool) { return Statuses(events).size() == 2; }, 5s));
}

TEST_F(PublisherUpnp, RefusedRenewalIsReportedAsTheServiceDying) {
    upnptest::PublisherScript script;
    script.early_events = {{0, Status(1)}};
    script.granted_seconds = 2;
    script.refuse_renewals = true;
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    ComPtr<IUPnPService> service = Subscribed(script, callback.Get());
    ASSERT_TRUE(service);
    EXPECT_TRUE(callback->WaitFor([](const std::vector<Event>&, bool died) { return died; }, 5s));

    // The next callback subscribes anew and gets the device's replayed state.
    ComPtr<RecordingCallback> next = RecordingCallback::Create();
    ASSERT_EQ(service->AddCallback(static_cast<IUPnPServiceCallback*>(next.Get())), S_OK);
    EXPECT_GE(publisher_->Requests("SUBSCRIBE"), 3u);  // the first, its refused renewal, this one
    EXPECT_EQ(Statuses(next->Events()), std::vector<int>{1});
}

// A renewal that is not answered before the grant runs out leaves the subscription gone at the
// device: the next callback makes a new one, and the late refusal of the old renewal does not
// end it.
TEST_F(PublisherUpnp, GrantRunOutUnrenewedIsReplacedByTheNextCallback) {
    upnptest::PublisherScript script;
    script.early_events = {{0, Status(1)}};
    script.granted_seconds = 2;
    script.hold_renewals = true;
    ComPtr<RecordingCallback> first = RecordingCallback::Create();
    ComPtr<IUPnPService> service = Subscribed(script, first.Get());
    ASSERT_TRUE(service);
    const auto granted_until = std::chrono::steady_clock::now() + 2s;
    ASSERT_TRUE(publisher_->WaitForRequests("SUBSCRIBE", 2, 3s));  // the renewal, held
    // The grant's end is the event here: nothing at the device marks it.
    std::this_thread::sleep_until(granted_until + 100ms);

    ComPtr<RecordingCallback> second = RecordingCallback::Create();
    ASSERT_EQ(service->AddCallback(static_cast<IUPnPServiceCallback*>(second.Get())), S_OK);
    EXPECT_EQ(publisher_->Requests("SUBSCRIBE"), 3u);
    EXPECT_EQ(Statuses(second->Events()), std::vector<int>{1});

    // The old renewal is refused now; the renewal thread gets to the new subscription after it.
    publisher_->ReleaseRenewals();
    ASSERT_TRUE(publisher_->WaitForRequests("SUBSCRIBE", 4, 5s));
    EXPECT_EQ(publisher_->Notify(1, Status(2)), 200);
    EXPECT_TRUE(second->WaitFor(
        [](const std::vector<Event>& events, bool) { return Statuses(events).size() == 2; }, 5s));
    const auto died = [](const std::vector<Event>&, bool died) {
        return died;
    };
    EXPECT_FALSE(first->WaitFor(died, 0ms));
    EXPECT_FALSE(second->WaitFor(died, 0ms));
}

// Each device is found by its UDN unless its description breaks a rule.
TEST_F(PublisherUpnp, DescriptionsBreakingARuleAreRefused) {
    struct Case {
        const char* what;
        upnptest::PublisherScript script;
        size_t fetches;  // GETs the publisher sees
    };
    std::vector<Case> cases;
    // Reachable, but not the address that answered the search.
    cases.push_back({"on another host", {}, 0});
    cases.back().script.location_host = Ipv4PeerNetwork::kOtherApAddress;
    cases.push_back({"oversized", {}, 1});
    cases.back().script.description = "<?xml version=\"1.0\"?><root><device><deviceType>" +
                                      cases.back().script.type + "</deviceType><UDN>" +
                                      cases.back().script.udn + "</UDN><!--" +
                                      std::string(70000, 'x') + "--></device></root>";
    cases.push_back({"too many headers", {}, 1});
    for (int i = 0; i < 60; ++i)
        cases.back().script.answer_headers.emplace_back("X-Header-" + std::to_string(i), "1");
    cases.push_back({"a header too long", {}, 1});
    cases.back().script.answer_headers.emplace_back("X-Long", std::string(3000, 'a'));
    cases.push_back({"another UDN than announced", {}, 1});
    cases.back().script.description = "<?xml version=\"1.0\"?><root><device><deviceType>" +
                                      cases.back().script.type +
                                      "</deviceType><UDN>uuid:someone-else</UDN></device></root>";

    for (const Case& c : cases) {
        Publish(c.script);
        HRESULT result = E_FAIL;
        EXPECT_FALSE(FindByUdn(c.script.udn, &result)) << c.what;
        EXPECT_EQ(result, S_FALSE) << c.what;
        EXPECT_EQ(publisher_->Requests("GET"), c.fetches) << c.what;
        publisher_.reset();
    }
}

// A device that keeps its connection open gets a service's next exchanges on it.
TEST_F(PublisherUpnp, ActionsReuseTheConnectionTheDeviceKeepsOpen) {
    Publish({});
    ComPtr<IUPnPService> service = Service();
    ASSERT_TRUE(service);
    const size_t before = publisher_->Connections();
    ComVariant in;
    ASSERT_EQ(upnp::MakeOutArguments({ComVariant()}, in.Ptr()), S_OK);
    for (int i = 0; i < 3; ++i) {
        ComVariant out, result;
        EXPECT_EQ(service->InvokeAction(ComBstr(u"GetDeviceInfo").Get(), in.Get(), out.Ptr(),
                                        result.Ptr()),
                  S_OK);
    }
    // The SCPD and the three actions, on one connection.
    EXPECT_EQ(publisher_->Requests("POST"), 3u);
    EXPECT_EQ(publisher_->Connections() - before, 1u);
}

TEST_F(PublisherUpnp, SoapAnswerWithTooManyNodesIsRefused) {
    upnptest::PublisherScript script;
    script.action_answer =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<s:Body><u:GetDeviceInfoResponse><NewDeviceInfo>EEo=</NewDeviceInfo>";
    for (int i = 0; i < 5000; ++i)
        script.action_answer += "<x/>";
    script.action_answer += "</u:GetDeviceInfoResponse></s:Body></s:Envelope>";
    Publish(script);
    ComPtr<IUPnPService> service = Service();
    ASSERT_TRUE(service);
    ComVariant in, out, result;
    ASSERT_EQ(upnp::MakeOutArguments({ComVariant()}, in.Ptr()), S_OK);
    EXPECT_EQ(
        service->InvokeAction(ComBstr(u"GetDeviceInfo").Get(), in.Get(), out.Ptr(), result.Ptr()),
        UPNP_E_ERROR_PROCESSING_RESPONSE);
    EXPECT_EQ(out.Get().vt, VT_EMPTY);
}

TEST_F(PublisherUpnp, NotifyWithAnUnknownSidIsRefusedAndDropped) {
    upnptest::PublisherScript script;
    script.early_events = {{0, Status(1)}};
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    ComPtr<IUPnPService> service = Subscribed(script, callback.Get());
    ASSERT_TRUE(service);

    EXPECT_EQ(publisher_->Notify(1, Status(7), "uuid:nobody-subscribed"), 412);
    EXPECT_EQ(publisher_->Notify(1, "<not-a-propertyset/>"), 400);
    EXPECT_EQ(publisher_->Notify(1, Status(2)), 200);
    EXPECT_TRUE(callback->WaitFor(
        [](const std::vector<Event>& events, bool) { return Statuses(events).size() == 2; }, 5s));
    EXPECT_EQ(Statuses(callback->Events()), (std::vector<int>{1, 2}));

    // Releasing the service ends the subscription.
    service.Reset();
    device_.Reset();
    EXPECT_TRUE(publisher_->WaitForRequests("UNSUBSCRIBE", 1, 5s));
}

}  // namespace
