// The control point against hostapd serving its WFADevice on a veth pair in namespaces of the
// test's own: found by type and by UDN, its M1 read with GetDeviceInfo, its fault's code carried
// in the result, its events (the replayed state, then a station's M1 as wpa_supplicant starts a
// registration), an action that times out while hostapd is stopped, and its departure.
#include <signal.h>

#include <chrono>

#include "com/enum_variant.h"
#include "peer_fixture.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/wpa_supplicant_peer.h"
#include "upnp/variant_arguments.h"

namespace {

using namespace std::chrono_literals;
using upnppeer::Event;
using upnppeer::RecordingCallback;

const std::string kUdn = "uuid:87654321-9abc-def0-1234-56789abcdef0";  // the HostapdPeer's uuid

class HostapdUpnp : public upnppeer::PeerFixture {
protected:
    void SetUp() override {
        PeerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        krltest::ApNetwork ap;
        ap.apPin = "12345670";  // hostapd answers GetDeviceInfo only with one
        ap.upnpInterface = network_->ApInterface();
        hostapd_ = std::make_unique<krltest::HostapdPeer>(*network_, ap);
        ASSERT_TRUE(hostapd_->Ready()) << hostapd_->Log();
        device_ = FindByUdn(kUdn);
        ASSERT_TRUE(device_) << hostapd_->Log();
        service_ = WscService(device_.Get());
        ASSERT_TRUE(service_);
    }
    void TearDown() override {
        service_.Reset();
        device_.Reset();
        hostapd_.reset();
        PeerFixture::TearDown();
    }

    HRESULT Invoke(const std::u16string& action, const std::vector<ComVariant>& in,
                   std::vector<ComVariant>* out) {
        ComVariant arguments, answers, result;
        EXPECT_EQ(
            upnp::MakeOutArguments(in.empty() ? std::vector<ComVariant>(1) : in, arguments.Ptr()),
            S_OK);
        HRESULT invoked = service_->InvokeAction(ComBstr(action).Get(), arguments.Get(),
                                                 answers.Ptr(), result.Ptr());
        if (SUCCEEDED(invoked)) {
            EXPECT_EQ(upnp::ReadInArguments(answers.Get(), out), S_OK);
        }
        return invoked;
    }

    std::unique_ptr<krltest::HostapdPeer> hostapd_;
    ComPtr<IUPnPDevice> device_;
    ComPtr<IUPnPService> service_;
};

// The M1 of a WLANEvent (event type, 17 characters of MAC text, the message) sent by `mac`.
bool IsM1From(const Event& event, const std::string& mac) {
    std::vector<uint8_t> bytes;
    if (event.name != u"WLANEvent" || !upnp::ReadByteArray(event.value.Get(), &bytes) ||
        bytes.size() < 18 + 14)
        return false;
    std::string text(bytes.begin() + 1, bytes.begin() + 18);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Version (0x104A) then Message Type (0x1022) = 4, M1.
    const std::vector<uint8_t> head = {0x10, 0x4A, 0x00, 0x01, 0x10, 0x10, 0x22, 0x00, 0x01, 0x04};
    return text == mac && std::equal(head.begin(), head.end(), bytes.begin() + 18);
}

TEST_F(HostapdUpnp, FindsTheWfaDeviceByTypeAndByUdn) {
    ComBstr text;
    EXPECT_EQ(device_->get_Type(text.Put()), S_OK);
    EXPECT_EQ(text.View(), upnppeer::kDeviceType);
    EXPECT_EQ(device_->get_FriendlyName(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"PeerAp UPnP");

    ComPtr<IUPnPDevices> devices;
    ASSERT_EQ(finder_->FindByType(ComBstr(upnppeer::kDeviceType).Get(), 0, devices.Put()), S_OK);
    LONG count = 0;
    ASSERT_EQ(devices->get_Count(&count), S_OK);
    ASSERT_EQ(count, 1);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(devices->get__NewEnum(unknown.Put()), S_OK);
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_EQ(unknown.As(&enumerator), S_OK);
    ComVariant element;
    ASSERT_EQ(enumerator->Next(1, element.Ptr(), nullptr), S_OK);
    ComPtr<IUPnPDevice> found;
    ASSERT_EQ(element.Get().pdispVal->QueryInterface(IID_IUPnPDevice, found.PutVoid()), S_OK);
    EXPECT_EQ(found->get_UniqueDeviceName(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"uuid:87654321-9abc-def0-1234-56789abcdef0");

    HRESULT result = E_FAIL;
    EXPECT_FALSE(FindByUdn("uuid:00000000-1111-2222-3333-444444444444", &result));
    EXPECT_EQ(result, S_FALSE);
}

TEST_F(HostapdUpnp, GetDeviceInfoAnswersM1AndAFaultCarriesItsCode) {
    std::vector<ComVariant> out;
    ASSERT_EQ(Invoke(u"GetDeviceInfo", {}, &out), S_OK);
    ASSERT_EQ(out.size(), 1u);
    std::vector<uint8_t> m1;
    ASSERT_TRUE(upnp::ReadByteArray(out[0].Get(), &m1));
    const std::vector<uint8_t> head = {0x10, 0x4A, 0x00, 0x01, 0x10, 0x10, 0x22, 0x00, 0x01, 0x04};
    ASSERT_GE(m1.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), m1.begin()));

    // hostapd answers a fault with its error code as the HTTP status too: 501 is Action Failed;
    // 400 is no UPnP code, so it comes back as a device error with 400 as the transport status.
    EXPECT_EQ(Invoke(u"SetSelectedRegistrar", {upnp::MakeByteArray({0x10, 0x4A})}, &out),
              UPNP_E_ACTION_REQUEST_FAILED);
    EXPECT_EQ(Invoke(u"PutMessage", {upnp::MakeByteArray({0x10, 0x4A})}, &out),
              UPNP_E_DEVICE_ERROR);
    LONG status = 0;
    EXPECT_EQ(service_->get_LastTransportStatus(&status), S_OK);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(Invoke(u"NoSuchAction", {}, &out), UPNP_E_INVALID_ACTION);
}

TEST_F(HostapdUpnp, SubscriptionReplaysStateAndRelaysAStationsM1) {
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    ASSERT_EQ(service_->AddCallback(static_cast<IUPnPServiceCallback*>(callback.Get())), S_OK);
    // The replayed state came before AddCallback returned.
    std::vector<Event> initial = callback->Events();
    ASSERT_FALSE(initial.empty());
    EXPECT_EQ(initial.front().name, u"STAStatus");
    EXPECT_EQ(initial.front().value.Get().vt, VT_UI1);

    krltest::WpaSupplicantPeer station(*network_, "12345670", false);
    ASSERT_TRUE(station.Started());
    const std::string mac = krltest::MacText(network_->StationMac());
    EXPECT_TRUE(callback->WaitFor(
        [&](const std::vector<Event>& events, bool) {
            return std::any_of(events.begin(), events.end(),
                               [&](const Event& event) { return IsM1From(event, mac); });
        },
        20s))
        << hostapd_->Log();

    ComPtr<IKrlUpnpServiceCallbacks> callbacks;
    ASSERT_EQ(service_.As(&callbacks), S_OK);
    EXPECT_EQ(callbacks->RemoveCallback(static_cast<IUPnPServiceCallback*>(callback.Get())), S_OK);
}

TEST_F(HostapdUpnp, StoppedPeerFailsAnActionWithinItsTimeout) {
    setenv("KRL_UPNP_TIMEOUT_MS", "1500", 1);
    ASSERT_EQ(kill(hostapd_->Pid(), SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    std::vector<ComVariant> out;
    const HRESULT result = Invoke(u"GetDeviceInfo", {}, &out);
    const auto took = std::chrono::steady_clock::now() - start;
    kill(hostapd_->Pid(), SIGCONT);
    unsetenv("KRL_UPNP_TIMEOUT_MS");
    EXPECT_EQ(result, UPNP_E_DEVICE_TIMEOUT);
    EXPECT_LT(took, 5s);
}

TEST_F(HostapdUpnp, DepartingDeviceIsReported) {
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    ASSERT_EQ(service_->AddCallback(static_cast<IUPnPServiceCallback*>(callback.Get())), S_OK);
    hostapd_.reset();  // SIGTERM: hostapd says goodbye (ssdp:byebye)
    EXPECT_TRUE(callback->WaitFor([](const std::vector<Event>&, bool died) { return died; }, 10s));
}

}  // namespace
