// The access-point configuration run against a scripted access point that runs this library's own
// enrollee builders behind a hand-framed authenticator: each row is one whole run, from link up to
// its result, with what the client does when the access point's M7 is reported.
#include "scripted_access_point.h"
#include "scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wsctest {
namespace {

using namespace std::chrono_literals;

// The settings a client gives the access point; with `mac`, that address after the key. A client
// over UPnP has no scan entry to take an address from.
std::vector<BYTE> NewSettings(const BYTE* mac = nullptr) {
    std::vector<BYTE> settings;
    const BYTE wpa2Psk[2] = {0x00, 0x20};
    const BYTE aes[2] = {0x00, 0x08};
    const char ssid[] = "ClientNet";
    const char key[] = "client-new-passphrase";
    PutTlv(settings, 0x1045, ByteSpan(reinterpret_cast<const BYTE*>(ssid), sizeof ssid - 1));
    PutTlv(settings, 0x1003, wpa2Psk);
    PutTlv(settings, 0x100F, aes);
    PutTlv(settings, 0x1027, ByteSpan(reinterpret_cast<const BYTE*>(key), sizeof key - 1));
    if (mac)
        PutTlv(settings, 0x1020, ByteSpan(mac, 6));
    return settings;
}

// What the client does while the access point's M7 is reported to it.
enum class Client {
    Keeps,        // leaves the settings as they are
    Empties,      // sets none: the run only reads
    SetsNew,      // sets NewSettings without an address
    SetsNewOwn,   // sets NewSettings with an address of its own choice
    PresetKeeps,  // set NewSettings before the run, then leaves them
};

// Settings a row expects to see.
enum class Seen {
    None,
    ApSettings,
    NewWithApMac,   // NewSettings with the address the access point's M1 named
    NewWithOwnMac,  // NewSettings with the client's own address choice
};

std::vector<BYTE> SettingsOf(Seen seen) {
    switch (seen) {
    case Seen::ApSettings:
        return ScriptedAccessPoint::Settings();
    case Seen::NewWithApMac:
        return NewSettings(kApMac);
    case Seen::NewWithOwnMac:
        return NewSettings(kOtherApMac);
    default:
        return {};
    }
}

// An access-point configuration run against the scripted access point.
class ConfigApRun : public ScriptedRunWith<ScriptedAccessPoint> {
public:
    ConfigApRun(ApScript script, const char* apPin, const char* registrarPin, bool configured,
                Client client, SuppMode mode = SuppMode_ConfigAp)
        : ScriptedRunWith(mode, MakeRegistrarInfo(kStationMac, kApMac, registrarPin), kTimers,
                          script, apPin, configured) {
        if (client == Client::PresetKeeps)
            SetCredentials(NewSettings());
        Recorder().SetHook([this, client](const RecordedEvent& event) {
            if (event.kind != SuppEvent_UpdateCredentials)
                return;
            if (client == Client::Empties)
                Supplicant()->SetCredentials(nullptr, 0);
            if (client == Client::SetsNew)
                SetCredentials(NewSettings());
            if (client == Client::SetsNewOwn)
                SetCredentials(NewSettings(kOtherApMac));
        });
    }

    // The run's result once it has ended and is stopped.
    INT Run() {
        Start();
        INT result = Recorder().WaitForResult(10s);
        Stop();
        return result;
    }

    // The data of each SuppEvent_UpdateCredentials, and every message of a kind with its bytes.
    std::vector<std::vector<uint8_t>> Reported(SuppEvent kind, INT code) {
        std::vector<std::vector<uint8_t>> reported;
        for (const RecordedEvent& event : Recorder().Events()) {
            if (event.kind == kind && event.code == code)
                reported.push_back(event.data);
        }
        return reported;
    }

private:
    void SetCredentials(const std::vector<BYTE>& settings) {
        Supplicant()->SetCredentials(settings.data(), static_cast<UINT>(settings.size()));
    }
};

struct ConfigApRow {
    const char* name;
    ApScript script;
    const char* registrarPin;  // the access point's PIN is kPin
    bool configured;
    Client client;
    std::vector<INT> results;
    std::vector<INT> sent;    // message types the registrar sent, in order
    size_t updates;           // SuppEvent_UpdateCredentials reports: 1 once M7 passed
    Seen reported;            // their settings
    Seen given;               // the settings the access point took from M8
    std::vector<WORD> nacks;  // Configuration Errors of the registrar's WSC_NACKs
};

const ConfigApRow kRows[] = {
    {"ReadsAConfiguredAccessPoint",
     ApScript::MainPath,
     kPin,
     true,
     Client::Empties,
     {SuppResult_Success},
     {240, 242, 5, 8, 10, 14},
     1,
     Seen::ApSettings,
     Seen::None,
     {17}},
    {"SetsNewSettings",
     ApScript::MainPath,
     kPin,
     true,
     Client::SetsNew,
     {SuppResult_WillSucceed, SuppResult_Success},
     {240, 242, 5, 8, 10, 12, 13},
     1,
     Seen::ApSettings,
     Seen::NewWithApMac,
     {}},
    // An address the client chose stays as it is.
    {"KeepsTheClientsAddress",
     ApScript::MainPath,
     kPin,
     true,
     Client::SetsNewOwn,
     {SuppResult_WillSucceed, SuppResult_Success},
     {240, 242, 5, 8, 10, 12, 13},
     1,
     Seen::ApSettings,
     Seen::NewWithOwnMac,
     {}},
    // M8 gives the access point its own settings back, without its secret nonce or an old Key Wrap
    // Authenticator.
    {"GivesBackTheAccessPointsOwnSettings",
     ApScript::MainPath,
     kPin,
     true,
     Client::Keeps,
     {SuppResult_WillSucceed, SuppResult_Success},
     {240, 242, 5, 8, 10, 12, 13},
     1,
     Seen::ApSettings,
     Seen::ApSettings,
     {}},
    // An unconfigured access point sends no settings, so none are reported; M8 carries the client's.
    {"ConfiguresAnUnconfiguredAccessPoint",
     ApScript::MainPath,
     kPin,
     false,
     Client::PresetKeeps,
     {SuppResult_WillSucceed, SuppResult_Success},
     {240, 242, 5, 8, 10, 12, 13},
     1,
     Seen::None,
     Seen::NewWithApMac,
     {}},
    {"WrongPinRefusedAtM4",
     ApScript::MainPath,
     "99995670",
     true,
     Client::Keeps,
     {SuppResult_FailurePIN},
     {240, 242, 5, 8, 16},
     0,
     Seen::None,
     Seen::None,
     {}},
    {"WrongPinRefusedAtM6",
     ApScript::MainPath,
     "12349999",
     true,
     Client::Keeps,
     {SuppResult_FailurePIN},
     {240, 242, 5, 8, 10, 16},
     0,
     Seen::None,
     Seen::None,
     {}},
    // The registrar finds the wrong PIN in M5 itself; the repeated M5 gets the NACK again.
    {"WrongPinFoundInM5",
     ApScript::IgnoresPinProof,
     "99995670",
     true,
     Client::Keeps,
     {SuppResult_FailurePIN},
     {240, 242, 5, 8, 14, 14},
     0,
     Seen::None,
     Seen::None,
     {18, 18}},
    {"AccessPointRefusesM2",
     ApScript::NackInsteadOfM3,
     kPin,
     true,
     Client::Keeps,
     {SuppResult_Failure},
     {240, 242, 5, 16},
     0,
     Seen::None,
     Seen::None,
     {}},
    {"StaleM1IsDropped",
     ApScript::StaleM1AfterM2,
     kPin,
     true,
     Client::Empties,
     {SuppResult_Success},
     {240, 242, 5, 8, 10, 14},
     1,
     Seen::ApSettings,
     Seen::None,
     {17}},
    {"RepeatedRequestsGetTheLastAnswer",
     ApScript::RepeatedRequests,
     kPin,
     true,
     Client::SetsNew,
     {SuppResult_WillSucceed, SuppResult_Success},
     {240, 242, 5, 5, 8, 10, 12, 12, 13, 13},
     1,
     Seen::ApSettings,
     Seen::NewWithApMac,
     {}},
};

class ConfigApScriptTest : public ::testing::TestWithParam<ConfigApRow> {};

TEST_P(ConfigApScriptTest, RunEndsWithItsResult) {
    const ConfigApRow& row = GetParam();
    ConfigApRun run(row.script, kPin, row.registrarPin, row.configured, row.client);
    EXPECT_EQ(run.Run(), row.results.back()) << run.Trace().Text();
    EXPECT_EQ(run.Recorder().Results(), row.results);
    EXPECT_EQ(run.Recorder().Messages(SuppEvent_MessageSent), row.sent);
    std::vector<std::vector<uint8_t>> updates = run.Reported(SuppEvent_UpdateCredentials, 0);
    ASSERT_EQ(updates.size(), row.updates);
    if (row.updates != 0) {
        EXPECT_EQ(updates[0], SettingsOf(row.reported));
    }
    EXPECT_EQ(run.Authenticator().ReceivedSettings(), SettingsOf(row.given));
    EXPECT_EQ(run.Authenticator().NackErrors(), row.nacks);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConfigApScriptTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ConfigApRow>& info) {
                             return info.param.name;
                         });

// The registrar's identity, and the frames addressed from the registrar to the access point.
TEST(ConfigApScript, RegistrarIdentityAndAddresses) {
    ConfigApRun run(ApScript::MainPath, kPin, kPin, true, Client::Empties);
    ASSERT_EQ(run.Run(), SuppResult_Success);
    EXPECT_EQ(run.Authenticator().Identity(), "WFA-SimpleConfig-Registrar-1-0");
    for (const Frame& frame : run.Authenticator().Frames()) {
        ASSERT_GE(frame.size(), 18u);
        EXPECT_TRUE(std::equal(kApMac, kApMac + 6, frame.begin()));
        EXPECT_TRUE(std::equal(kStationMac, kStationMac + 6, frame.begin() + 6));
    }
}

// Each state change is traced with the machine's and the state's name.
TEST(ConfigApScript, StatesAreTracedByName) {
    ConfigApRun run(ApScript::MainPath, kPin, kPin, true, Client::Empties);
    ASSERT_EQ(run.Run(), SuppResult_Success);
    const std::u16string prefix = u"Entering FsmConfigAp state: ";
    std::vector<std::u16string> states;
    for (const std::u16string& line : run.Trace().Lines()) {
        if (line.rfind(prefix, 0) == 0)
            states.push_back(line.substr(prefix.size()));
    }
    EXPECT_EQ(states, (std::vector<std::u16string>{
                          u"StateInit\n", u"StateConnecting\n", u"StateEapolStart\n",
                          u"StateReqID\n", u"StateIDComplete\n", u"StateM2Complete\n",
                          u"StateM4Complete\n", u"StateSendNack\n", u"StateFinished\n"}));
}

// Any mode value other than the enrollee's and the external registrar's runs this machine.
TEST(ConfigApScript, OtherModeValuesConfigureAnAccessPoint) {
    ConfigApRun run(ApScript::MainPath, kPin, kPin, true, Client::Empties,
                    static_cast<SuppMode>(7));
    EXPECT_EQ(run.Run(), SuppResult_Success);
    EXPECT_EQ(run.Authenticator().Identity(), "WFA-SimpleConfig-Registrar-1-0");
}

// Only the M1 of the conversation reaches the client: one with another nonce is neither reported
// nor answered. Over EAP every M1 comes from the access point, and one that names another of its
// MAC addresses is its own.
TEST(ConfigApScript, OnlyTheM1OfTheConversationIsReported) {
    struct Case {
        ApScript script;
        const BYTE* m1_mac;
        bool stale_dropped;
    };
    for (const Case& row : {Case{ApScript::StaleM1AfterM2, kApMac, true},
                            Case{ApScript::M1NamesOtherMac, kOtherApMac, false}}) {
        SCOPED_TRACE(static_cast<int>(row.script));
        ConfigApRun run(row.script, kPin, kPin, true, Client::Empties);
        ASSERT_EQ(run.Run(), SuppResult_Success) << run.Trace().Text();
        std::vector<std::vector<uint8_t>> m1s = run.Reported(SuppEvent_MessageReceived, 4);
        ASSERT_EQ(m1s.size(), 1u);
        std::vector<uint8_t> mac;
        ASSERT_TRUE(FindAttribute(m1s[0], KrlAttr_MACAddress, &mac));
        EXPECT_EQ(mac, std::vector<uint8_t>(row.m1_mac, row.m1_mac + 6));
        const std::string trace = run.Trace().Text();
        EXPECT_EQ(trace.find("Message discarded, Nonce does not match current conversation") !=
                      std::string::npos,
                  row.stale_dropped);
        EXPECT_EQ(trace.find("mac address does not match"), std::string::npos);
    }
}

// Each repeated request gets the bytes sent before (a rebuilt M8 would carry a new IV, a rebuilt
// M2 a new key), and the client hears of M7 once.
TEST(ConfigApScript, RepeatedRequestsAreAnsweredWithTheSameBytes) {
    ConfigApRun run(ApScript::RepeatedRequests, kPin, kPin, true, Client::SetsNew);
    ASSERT_EQ(run.Run(), SuppResult_Success);
    for (INT type : {5, 12, 13}) {
        std::vector<std::vector<uint8_t>> sent = run.Reported(SuppEvent_MessageSent, type);
        ASSERT_EQ(sent.size(), 2u) << type;
        EXPECT_EQ(sent[0], sent[1]) << type;
    }
    std::vector<Frame> frames = run.Authenticator().Frames();
    // EAPOL-Start, identity, M2, M2: the two M2 frames are identical.
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[2], frames[3]);
    EXPECT_EQ(run.Reported(SuppEvent_UpdateCredentials, 0).size(), 1u);
}

// The level-5 trace of a run that reads the access point's settings and sets new ones holds
// neither PIN nor passphrase.
TEST(ConfigApScript, TraceHoldsNoSecret) {
    ConfigApRun run(ApScript::MainPath, kPin, kPin, true, Client::SetsNew);
    ASSERT_EQ(run.Run(), SuppResult_Success);
    std::string trace = run.Trace().Text();
    ASSERT_NE(trace.find("Packet Dump"), std::string::npos);
    for (const char* secret : {kPin, "script-ap-passphrase", "client-new-passphrase"}) {
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace wsctest
