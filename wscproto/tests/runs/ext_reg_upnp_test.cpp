// Runs over UPnP on the scripted fake control point: the external registrar against enrollees
// relayed as WLANEvents (driven step by step by the test), the access-point configuration
// against an access point answering PutMessage, the start without a connection, and our own
// enrollee (EAP) served by our external registrar through a bridge that plays the access point's
// relay.
#include "enrollee_setup.h"
#include "run_recorder.h"
#include "scripted_authenticator.h"
#include "scripted_registrar.h"
#include "supplicant.h"
#include "supplicant_main.h"
#include "upnp_access_point.h"
#include "upnp_relay_bridge.h"

#include "sc_constants.h"
#include "tlv_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace wsctest {
namespace {

using namespace std::chrono_literals;

constexpr char kPin[] = "12345670";
constexpr ScTimerPlan kTimers{.retransmit = 100, .state = 350, .overall = 20000};
const std::string kRelayedMac = "02:5A:44:55:66:02";
const std::string kOtherMac = "02:5A:44:55:66:0B";
// The address in the enrollee's M1: not the one the access point relays it under.
const BYTE kBodyMac[SC_MAC_LEN] = {0x02, 0xE0, 0x00, 0x00, 0x00, 0x0E};

// One UPnP run of the library's run object against the fake access point.
class UpnpRun {
public:
    UpnpRun(SuppMode mode, EnrolleeInfo info, const ScTimerPlan& timers = kTimers) {
        root_->AddRef();
        root_->SetListener(&trace_);
        root_->SetTraceLevel(5);
        run_ = new CSupplicant(root_, mode, timers);
        run_->AddRef();
        run_->SetListener(&client_);
        info.UpnpDevice = ap_.Device();
        info.UseUpnp = true;
        run_->SetEnrolleeInfo(&info);
    }
    ~UpnpRun() {
        run_->StopProtocol();
        run_->Release();
        root_->Release();
    }
    void SetCredentials(const std::vector<BYTE>& settings) {
        run_->SetCredentials(settings.data(), static_cast<UINT>(settings.size()));
    }

    UpnpAccessPoint& Ap() { return ap_; }
    RunRecorder& Recorder() { return recorder_; }
    TraceCapture& Trace() { return trace_; }
    CSupplicant* Run() { return run_; }

private:
    UpnpAccessPoint ap_;
    RunRecorder recorder_;
    TraceCapture trace_;
    RecordingClient client_{recorder_};
    CSupplicantMain* root_ = new CSupplicantMain();
    CSupplicant* run_ = nullptr;
};

EnrolleeInfo ExtRegInfo(const char* pin) {
    EnrolleeInfo info = MakeEnrolleeInfo(kStationMac, kApMac, pin);
    info.DeviceName = "ExternalRegistrar";
    info.ConfigureAp = false;
    return info;
}

BYTE SelectedRegistrar(const UpnpCall& call) {
    BYTE value = 0xFF;
    ReadFixed(ByteSpan(call.body.data(), call.body.size()), 0x1041, std::span<BYTE>(&value, 1));
    return value;
}

std::vector<uint8_t> RegistrarNonce(const UpnpCall& call) {
    std::vector<uint8_t> body = call.body;
    std::vector<uint8_t> nonce;
    FindAttribute(body, KrlAttr_RegistrarNonce, &nonce);
    return nonce;
}

// Neither the bytes (in packet dumps, across lines too) nor their hex text are in the trace.
void ExpectNotTraced(const std::string& trace, std::span<const BYTE> secret, const char* name) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string bytes(secret.begin(), secret.end());
    std::string hex;
    for (BYTE b : secret) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    EXPECT_EQ(DumpedBytes(trace).find(bytes), std::string::npos) << name;
    EXPECT_EQ(trace.find(hex), std::string::npos) << name;
}

class ExtRegTest : public ::testing::Test {
protected:
    explicit ExtRegTest(const char* pin = kPin, bool credentials = true)
        : run_(SuppMode_ExtReg, ExtRegInfo(pin)) {
        if (credentials)
            run_.SetCredentials(ScriptedRegistrar::Credential());
    }
    void Start() {
        ASSERT_EQ(run_.Run()->StartProtocol(), 0);
        ASSERT_TRUE(Ap().WaitForCalls(1, 5s));
        ASSERT_EQ(Ap().Call(0).action, u"SetSelectedRegistrar");
    }
    UpnpAccessPoint& Ap() { return run_.Ap(); }
    // Relays the message and waits for the run's next action.
    UpnpCall Exchange(const std::string& mac, const CScMessagePtr& message) {
        size_t before = Ap().Calls().size();
        Ap().Relay(mac, *message);
        EXPECT_TRUE(Ap().WaitForCalls(before + 1, 5s));
        return Ap().Call(before);
    }
    // M1 to M8 with the enrollee; the last call (M8).
    UpnpCall ServeUntilM8(ProtocolEnrollee& enrollee, const std::string& mac) {
        UpnpCall call = Exchange(mac, enrollee.M1());
        for (DWORD awaited : {ScMsg_M2, ScMsg_M4, ScMsg_M6}) {
            EXPECT_EQ(call.Type(), awaited);
            CScMessagePtr answer = enrollee.Answer(call.body);
            if (!answer)
                return call;
            call = Exchange(mac, answer);
        }
        return call;
    }

    UpnpRun run_;
};

class ExtRegWithoutPin : public ExtRegTest {
protected:
    ExtRegWithoutPin() : ExtRegTest("", true) {}
};

class ExtRegWithoutCredentials : public ExtRegTest {
protected:
    ExtRegWithoutCredentials() : ExtRegTest(kPin, false) {}
};

TEST_F(ExtRegWithoutPin, AnswersM2DOnly) {
    Start();
    EXPECT_EQ(SelectedRegistrar(Ap().Call(0)), 0);
    ProtocolEnrollee enrollee(kBodyMac, kPin);
    UpnpCall call = Exchange(kRelayedMac, enrollee.M1());
    EXPECT_EQ(call.action, u"PutWLANResponse");
    EXPECT_EQ(call.Type(), static_cast<DWORD>(ScMsg_M2D));
    EXPECT_EQ(call.mac, kRelayedMac);
    EXPECT_TRUE(run_.Recorder().Results().empty());
}

// An M8 without settings would report a success that handed out nothing.
TEST_F(ExtRegWithoutCredentials, AnswersM2DOnly) {
    Start();
    EXPECT_EQ(SelectedRegistrar(Ap().Call(0)), 1);
    ProtocolEnrollee enrollee(kBodyMac, kPin);
    EXPECT_EQ(Exchange(kRelayedMac, enrollee.M1()).Type(), static_cast<DWORD>(ScMsg_M2D));
}

// Addressed by the relayed MAC, keys from M1's own: the whole exchange passes, then the PIN is
// spent: the announcement is withdrawn and the next M1 gets M2D.
TEST_F(ExtRegTest, ServesAnEnrolleeThenWithdraws) {
    Start();
    EXPECT_EQ(SelectedRegistrar(Ap().Call(0)), 1);
    ProtocolEnrollee enrollee(kBodyMac, kPin);
    UpnpCall m8 = ServeUntilM8(enrollee, kRelayedMac);
    ASSERT_EQ(m8.Type(), static_cast<DWORD>(ScMsg_M8));
    EXPECT_EQ(m8.mac, kRelayedMac);
    CScMessagePtr done = enrollee.Answer(m8.body);
    ASSERT_TRUE(done);
    std::vector<BYTE> credential = ScriptedRegistrar::Credential();
    EXPECT_EQ(
        std::vector<BYTE>(enrollee.device.Credentials.begin(), enrollee.device.Credentials.end()),
        credential);
    UpnpCall withdrawal = Exchange(kRelayedMac, done);
    EXPECT_EQ(withdrawal.action, u"SetSelectedRegistrar");
    EXPECT_EQ(SelectedRegistrar(withdrawal), 0);
    EXPECT_EQ(run_.Recorder().Results(), std::vector<INT>{SuppResult_Success});
    ProtocolEnrollee next(kBodyMac, kPin);
    EXPECT_EQ(Exchange(kOtherMac, next.M1()).Type(), static_cast<DWORD>(ScMsg_M2D));
    // The secret nonces of both sides, the PSKs of both PIN halves, the PIN and the network key.
    std::string trace = run_.Trace().Text();
    ExpectNotTraced(trace, enrollee.own.SecretNonce1, "E-S1");
    ExpectNotTraced(trace, enrollee.own.SecretNonce2, "E-S2");
    ExpectNotTraced(trace, enrollee.peer.SecretNonce1, "R-S1");
    ExpectNotTraced(trace, enrollee.peer.SecretNonce2, "R-S2");
    ExpectNotTraced(trace, std::span<const BYTE>(enrollee.own.Psk1.data(), 16), "PSK1");
    ExpectNotTraced(trace, std::span<const BYTE>(enrollee.own.Psk2.data(), 16), "PSK2");
    EXPECT_EQ(trace.find(kPin), std::string::npos);
    EXPECT_EQ(DumpedBytes(trace).find("script-network-key"), std::string::npos);
    for (const UpnpCall& call : Ap().Calls()) {
        if (call.action == u"PutWLANResponse") {
            EXPECT_EQ(call.eventType, 2);
        }
    }
}

// While A's exchange runs, B's messages (here A's own M3 relayed under B's address) are dropped.
TEST_F(ExtRegTest, DropsAnotherEnrolleeDuringAnExchange) {
    Start();
    ProtocolEnrollee a(kBodyMac, kPin);
    UpnpCall m2 = Exchange(kRelayedMac, a.M1());
    ASSERT_EQ(m2.Type(), static_cast<DWORD>(ScMsg_M2));
    CScMessagePtr m3 = a.Answer(m2.body);
    ASSERT_TRUE(m3);
    ProtocolEnrollee b(kBodyMac, kPin);
    Ap().Relay(kOtherMac, *b.M1());
    Ap().Relay(kOtherMac, *m3);
    UpnpCall m4 = Exchange(kRelayedMac, m3);
    EXPECT_EQ(m4.Type(), static_cast<DWORD>(ScMsg_M4));
    EXPECT_EQ(m4.mac, kRelayedMac);
    EXPECT_TRUE(run_.Trace().WaitForLine(
        u"Message discarded, mac address does not match current conversation", 1s));
}

// A silent enrollee after M2: the same M2 again at each retransmission, the timeout, and a
// fresh exchange for the next M1 (the PIN was not proved yet, so it stays).
TEST_F(ExtRegTest, RepeatsTheSameM2ThenTimesOut) {
    Start();
    ProtocolEnrollee enrollee(kBodyMac, kPin);
    UpnpCall m2 = Exchange(kRelayedMac, enrollee.M1());
    ASSERT_EQ(m2.Type(), static_cast<DWORD>(ScMsg_M2));
    EXPECT_EQ(run_.Recorder().WaitForResult(5s), SuppResult_FailureTimeout);
    std::vector<UpnpCall> calls = Ap().Calls();
    ASSERT_GE(calls.size(), 4u);  // the announcement, M2 and at least two repeats
    for (size_t i = 2; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].body, m2.body);
    UpnpCall fresh = Exchange(kRelayedMac, enrollee.M1());
    EXPECT_EQ(fresh.Type(), static_cast<DWORD>(ScMsg_M2));
    EXPECT_NE(RegistrarNonce(fresh), RegistrarNonce(m2));
}

// Past M4 the enrollee has seen proof of half the PIN: a failure there spends the PIN.
TEST_F(ExtRegTest, DropsThePinAfterAFailurePastM4) {
    struct Row {
        const char* name;
        bool nack;  // the enrollee refuses M4 (it has another PIN); else it goes silent
        INT result;
    };
    const Row rows[] = {{"Nack", true, SuppResult_Failure},
                        {"Silence", false, SuppResult_FailureTimeout}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpnpRun run(SuppMode_ExtReg, ExtRegInfo(kPin));
        run.SetCredentials(ScriptedRegistrar::Credential());
        ASSERT_EQ(run.Run()->StartProtocol(), 0);
        ASSERT_TRUE(run.Ap().WaitForCalls(1, 5s));
        ProtocolEnrollee enrollee(kBodyMac, row.nack ? "00000000" : kPin);
        run.Ap().Relay(kRelayedMac, *enrollee.M1());
        ASSERT_TRUE(run.Ap().WaitForCalls(2, 5s));
        run.Ap().Relay(kRelayedMac, *enrollee.Answer(run.Ap().Call(1).body));
        ASSERT_TRUE(run.Ap().WaitForCalls(3, 5s));
        UpnpCall m4 = run.Ap().Call(2);
        ASSERT_EQ(m4.Type(), static_cast<DWORD>(ScMsg_M4));
        if (row.nack) {
            CScMessagePtr nack = enrollee.Answer(m4.body);
            ASSERT_TRUE(nack);
            ASSERT_EQ(nack->Type(), static_cast<DWORD>(ScMsg_WscNack));
            run.Ap().Relay(kRelayedMac, *nack);
        }
        EXPECT_EQ(run.Recorder().WaitForResult(5s), row.result);
        long withdrawal = run.Ap().WaitForAction(u"SetSelectedRegistrar", 3, 5s);
        ASSERT_GE(withdrawal, 0);
        EXPECT_EQ(SelectedRegistrar(run.Ap().Call(static_cast<size_t>(withdrawal))), 0);
        ProtocolEnrollee next(kBodyMac, kPin);
        run.Ap().Relay(kRelayedMac, *next.M1());
        long answer = run.Ap().WaitForAction(u"PutWLANResponse", withdrawal + 1, 5s);
        ASSERT_GE(answer, 0);
        EXPECT_EQ(run.Ap().Call(static_cast<size_t>(answer)).Type(), static_cast<DWORD>(ScMsg_M2D));
    }
}

// hostapd sends its last WLANEvent, an old M1, with the initial event to a new subscriber.
TEST_F(ExtRegTest, AReplayedM1StartsNothing) {
    ProtocolEnrollee old(kBodyMac, kPin);
    CScMessagePtr oldM1 = old.M1();
    Ap().Service().SetInitialEvent(
        u"WLANEvent", upnp::MakeByteArray(WlanEventBytes(2, kOtherMac, oldM1->Body())));
    Start();
    ProtocolEnrollee enrollee(kBodyMac, kPin);
    UpnpCall m2 = Exchange(kRelayedMac, enrollee.M1());
    EXPECT_EQ(m2.mac, kRelayedMac);
    EXPECT_EQ(Ap().Calls().size(), 2u);
}

TEST(UpnpStart, FailsWithoutAConnection) {
    EnrolleeInfo info = ExtRegInfo(kPin);
    info.UseUpnp = true;
    info.UpnpDevice = nullptr;
    CSupplicantMain* root = new CSupplicantMain();
    root->AddRef();
    CSupplicant* run = new CSupplicant(root, SuppMode_ExtReg, kTimers);
    run->AddRef();
    RunRecorder recorder;
    RecordingClient client(recorder);
    run->SetListener(&client);
    run->SetEnrolleeInfo(&info);
    EXPECT_EQ(run->StartProtocol(), E_FAIL);
    run->StopProtocol();
    EXPECT_TRUE(recorder.Events().empty());
    run->Release();
    root->Release();
}

// The access-point configuration over UPnP against an access point that answers each PutMessage
// with its next message (this library's enrollee side with the access point's PIN). No timer
// ends a row: a read ends right after its WSC_NACK, since over UPnP nothing follows it.
constexpr ScTimerPlan kLongTimers{.retransmit = 60000, .state = 60000, .overall = 60000};
struct ConfigApRow {
    const char* name;
    const char* registrarPin;
    bool setsNew;  // else the client empties the settings: the run only reads
    INT result;
    std::vector<DWORD> put;  // types the run sent with PutMessage
};

TEST(UpnpConfigAp, ReadsSetsAndRefusesAWrongPin) {
    const ConfigApRow rows[] = {
        {"Reads", kPin, false, SuppResult_Success, {ScMsg_M2, ScMsg_M4, ScMsg_M6, ScMsg_WscNack}},
        {"Sets", kPin, true, SuppResult_Success, {ScMsg_M2, ScMsg_M4, ScMsg_M6, ScMsg_M8}},
        {"WrongPin", "00000000", true, SuppResult_FailurePIN, {ScMsg_M2, ScMsg_M4}},
    };
    for (const ConfigApRow& row : rows) {
        SCOPED_TRACE(row.name);
        EnrolleeInfo info = MakeRegistrarInfo(kStationMac, kApMac, row.registrarPin);
        std::memset(info.PeerMacAddress, 0, sizeof info.PeerMacAddress);
        UpnpRun run(SuppMode_ConfigAp, info, kLongTimers);
        ProtocolEnrollee ap(kApMac, kPin);
        std::vector<BYTE> apSettings = ScriptedRegistrar::Credential();
        ap.device.Credentials.assign(apSettings.begin(), apSettings.end());
        CScMessagePtr m1 = ap.M1();
        run.Ap().AnswerDeviceInfo(std::vector<uint8_t>(m1->Body().begin(), m1->Body().end()));
        run.Ap().AnswerPutMessage([&ap](const std::vector<uint8_t>& body) {
            CScMessagePtr answer = ap.Answer(body);
            return answer ? std::vector<uint8_t>(answer->Body().begin(), answer->Body().end())
                          : std::vector<uint8_t>();
        });
        run.Recorder().SetHook([&run, &row](const RecordedEvent& event) {
            if (event.kind != SuppEvent_UpdateCredentials)
                return;
            if (row.setsNew)
                run.SetCredentials(ScriptedRegistrar::Credential());
            else
                run.Run()->SetCredentials(nullptr, 0);
        });
        ASSERT_EQ(run.Run()->StartProtocol(), 0);
        EXPECT_EQ(run.Recorder().WaitForResult(5s), row.result);
        run.Run()->StopProtocol();
        std::vector<DWORD> put;
        for (const UpnpCall& call : run.Ap().Calls()) {
            if (call.action == u"PutMessage")
                put.push_back(call.Type());
        }
        EXPECT_EQ(put, row.put);
        EXPECT_EQ(run.Ap().Call(0).action, u"GetDeviceInfo");
    }
}

// Our enrollee over EAP, our external registrar over UPnP, and between them the relay bridge.
TEST(UpnpRelay, OurEnrolleeGetsOurRegistrarsCredentials) {
    UpnpRun registrar(SuppMode_ExtReg, ExtRegInfo(kPin));
    registrar.SetCredentials(ScriptedRegistrar::Credential());
    ASSERT_EQ(registrar.Run()->StartProtocol(), 0);

    RunRecorder enrolleeEvents;
    RelayBridge bridge(registrar.Ap(), kRelayedMac, enrolleeEvents);
    CSupplicantMain* root = new CSupplicantMain();
    root->AddRef();
    CSupplicant* enrollee = new CSupplicant(root, SuppMode_Enrollee, kTimers);
    enrollee->AddRef();
    enrollee->SetListener(&bridge);
    EnrolleeInfo info = MakeEnrolleeInfo(kBodyMac, kApMac, kPin);
    enrollee->SetEnrolleeInfo(&info);
    enrollee->StartProtocol();
    bridge.Attach(enrollee);
    enrollee->LinkEvent(SuppLink_Up, nullptr, 0);

    EXPECT_TRUE(enrolleeEvents.WaitForEvent(SuppEvent_CredentialsRaw, 0, 10s));
    EXPECT_EQ(registrar.Recorder().WaitForResult(10s), SuppResult_Success);
    EXPECT_EQ(enrolleeEvents.Credentials(), ScriptedRegistrar::Credential());
    enrollee->StopProtocol();
    bridge.Detach();
    registrar.Run()->StopProtocol();
    enrollee->Release();
    root->Release();
    std::string trace = registrar.Trace().Text();
    for (const std::string& secret : {std::string(kPin), std::string("script-network-key")}) {
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
        EXPECT_EQ(DumpedBytes(trace).find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace wsctest
