// wpa_supplicant's wired enrollee served by our external registrar through a relay of the tests'
// own that plays the access point's UPnP side (hostapd drops an external registrar's M2 for a
// wired station): EAPOL from the enrollee's veth goes out as WLANEvents on the fake service, and
// PutWLANResponse comes back in as EAPOL. Two enrollees, one after the other, each with a new run.
#include "enrollee_setup.h"
#include "frame_sink.h"
#include "packet_channel.h"
#include "peer_run.h"
#include "scripted_registrar.h"
#include "supplicant.h"
#include "supplicant_main.h"
#include "upnp_relay_bridge.h"

#include "peer_testing/wpa_supplicant_peer.h"

namespace wsctest {
namespace {

using namespace std::chrono_literals;

constexpr char kPin[] = "12345670";

class UpnpRelayPeer : public PeerTest {};

TEST_F(UpnpRelayPeer, WpaSupplicantsEnrolleesGetOurRegistrarsCredentials) {
    PeerNetwork network(Tag());
    ASSERT_TRUE(network.Ready()) << network.Error();
    UpnpAccessPoint ap;
    RunRecorder relayEvents;
    RelayBridge bridge(ap, krltest::MacText(network.StationMac()), relayEvents);
    PacketChannel wire(network.ApNamespace(), network.ApInterface(), relayEvents);
    ASSERT_TRUE(wire.Ready());
    FrameSink toWire([&](const BYTE* frame, UINT length) { wire.SendPacket(frame, length, 0); });
    FrameSink fromWire(
        [&](const BYTE* frame, UINT length) { bridge.SendPacket(frame, length, 0); });
    bridge.Attach(&toWire);
    wire.Attach(&fromWire);

    CSupplicantMain* root = new CSupplicantMain();
    root->AddRef();
    for (int enrollee = 0; enrollee < 2; ++enrollee) {
        SCOPED_TRACE(enrollee);
        RunRecorder events;
        RecordingClient client(events);
        CSupplicant* run = new CSupplicant(root, SuppMode_ExtReg, ScTimerPlan());
        run->AddRef();
        run->SetListener(&client);
        EnrolleeInfo info = MakeEnrolleeInfo(kStationMac, kApMac, kPin);
        info.DeviceName = "ExternalRegistrar";
        info.UseUpnp = true;
        info.UpnpDevice = ap.Device();
        run->SetEnrolleeInfo(&info);
        std::vector<BYTE> credential = ScriptedRegistrar::Credential();
        run->SetCredentials(credential.data(), static_cast<UINT>(credential.size()));
        ASSERT_EQ(run->StartProtocol(), 0);

        krltest::WpaSupplicantPeer station(network, kPin, false);
        ASSERT_TRUE(station.Started());
        EXPECT_TRUE(station.WaitForLog("WPS-CRED-RECEIVED", 30s)) << station.Log();
        EXPECT_TRUE(station.WaitForLog("WPS-SUCCESS", 10s)) << station.Log();
        EXPECT_EQ(events.WaitForResult(10s), SuppResult_Success);
        run->StopProtocol();
        run->Release();
    }
    wire.Detach();
    bridge.Detach();
    root->Release();
}

}  // namespace
}  // namespace wsctest
