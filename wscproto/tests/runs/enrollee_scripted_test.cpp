// The enrollee against a scripted authenticator that runs this library's own registrar builders:
// each row is one whole run, from link up to its result.
#include "scripted_run.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>

namespace wsctest {
namespace {

using namespace std::chrono_literals;

struct ScriptRow {
    const char* name;
    Script script;
    const char* registrarPin;
    INT result;
    std::vector<INT> sent;  // message types the enrollee sent, in order
};

const ScriptRow kRows[] = {
    {"MainPath", Script::MainPath, kPin, SuppResult_Success, {240, 242, 4, 7, 9, 11, 15}},
    {"RepeatedM2GetsTheSameM3",
     Script::RepeatedM2,
     kPin,
     SuppResult_Success,
     {240, 242, 4, 7, 7, 9, 11, 15}},
    {"WrongPinAtM4", Script::MainPath, "99995670", SuppResult_FailurePIN, {240, 242, 4, 7, 14}},
    {"WrongPinAtM6", Script::MainPath, "12349999", SuppResult_FailurePIN, {240, 242, 4, 7, 9, 14}},
    {"NoPinAnswersM2D", Script::NoPin, kPin, SuppResult_Failure, {240, 242, 4, 13}},
    {"AccessPointNack", Script::NackInsteadOfM4, kPin, SuppResult_Failure, {240, 242, 4, 7, 16}},
    {"PublicKeyOutOfGroupIsRefusedWithNack",
     Script::PublicKeyOutOfGroup,
     kPin,
     SuppResult_Failure,
     {240, 242, 4, 14}},
    {"RefusedM2IsAcknowledgedAndTheGoodOneTaken",
     Script::BadM2ThenGood,
     kPin,
     SuppResult_Success,
     {240, 242, 4, 13, 7, 9, 11, 15}},
    {"M2DIsAcknowledgedAndTheM2AfterItTaken",
     Script::M2DThenM2,
     kPin,
     SuppResult_Success,
     {240, 242, 4, 13, 7, 9, 11, 15}},
    {"MessageOfAnotherConversationIsDropped",
     Script::ForeignNonceM4First,
     kPin,
     SuppResult_Success,
     {240, 242, 4, 7, 9, 11, 15}},
    {"RepeatedM8AfterDoneGetsDoneAgain",
     Script::RepeatedM8AfterDone,
     kPin,
     SuppResult_Success,
     {240, 242, 4, 7, 9, 11, 15, 15}},
    {"LinkDownBeforeIdentity",
     Script::LinkDownBeforeIdentity,
     kPin,
     SuppResult_Success,
     {240, 240, 242, 4, 7, 9, 11, 15}},
    {"LinkDownAfterIdentity",
     Script::LinkDownAfterIdentity,
     kPin,
     SuppResult_FailureTimeout,
     {240, 242, 4}},
};

class EnrolleeScriptTest : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(EnrolleeScriptTest, RunEndsWithItsResult) {
    const ScriptRow& row = GetParam();
    ScriptedRun run(row.script, row.registrarPin);
    run.Start();
    EXPECT_EQ(run.Recorder().WaitForResult(10s), row.result) << run.Trace().Text();
    run.Stop();
    EXPECT_EQ(run.Recorder().Results(), std::vector<INT>{row.result});
    EXPECT_EQ(run.Recorder().Messages(SuppEvent_MessageSent), row.sent);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EnrolleeScriptTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ScriptRow>& info) {
                             return info.param.name;
                         });

TEST(EnrolleeScript, MainPathDeliversTheCredentialBeforeDoneAndResult) {
    ScriptedRun run(Script::MainPath, kPin);
    run.Start();
    ASSERT_EQ(run.Recorder().WaitForResult(10s), SuppResult_Success);
    run.Stop();
    std::vector<RecordedEvent> events = run.Recorder().Events();
    auto position = [&](SuppEvent kind, INT code) {
        return std::find_if(
                   events.begin(), events.end(),
                   [&](const RecordedEvent& e) { return e.kind == kind && e.code == code; }) -
               events.begin();
    };
    EXPECT_LT(position(SuppEvent_CredentialsRaw, 0), position(SuppEvent_MessageSent, 15));
    EXPECT_LT(position(SuppEvent_MessageSent, 15),
              position(SuppEvent_ProtocolResult, SuppResult_Success));
    EXPECT_EQ(run.Recorder().Credentials(), ScriptedRegistrar::Credential());
    // Received M1 to M8 are reported; M4, M6 and M8 only once their settings are decrypted.
    EXPECT_EQ(run.Recorder().Messages(SuppEvent_MessageReceived),
              (std::vector<INT>{241, 243, 5, 8, 10, 12, 16}));
}

TEST(EnrolleeScript, AnswersGoOutBeforeTheClientHearsOfWhatTheyDoNotDependOn) {
    constexpr size_t kOpcodeOffset = 30;  // Ethernet, EAPOL, EAP and expanded-type headers
    constexpr BYTE kOpcodeDone = 5;
    ScriptedRun run(Script::MainPath, kPin);
    size_t sent_reports = 0;
    std::vector<size_t> frames_at_sent_report;
    std::map<INT, size_t> answers_out_at_received_report;  // frames out beyond those reported
    bool done_out_at_credential = false;
    run.Recorder().SetHook([&](const RecordedEvent& event) {
        const std::vector<Frame> frames = run.Authenticator().Frames();
        if (event.kind == SuppEvent_MessageSent) {
            frames_at_sent_report.push_back(frames.size());
            ++sent_reports;
        }
        if (event.kind == SuppEvent_MessageReceived)
            answers_out_at_received_report[event.code] = frames.size() - sent_reports;
        if (event.kind == SuppEvent_CredentialsRaw)
            done_out_at_credential = !frames.empty() && frames.back().size() > kOpcodeOffset &&
                                     frames.back()[kOpcodeOffset] == kOpcodeDone;
    });
    run.Start();
    ASSERT_EQ(run.Recorder().WaitForResult(10s), SuppResult_Success);
    run.Stop();
    // Each frame is out before its sent report.
    ASSERT_FALSE(frames_at_sent_report.empty());
    for (size_t i = 0; i < frames_at_sent_report.size(); ++i)
        EXPECT_EQ(frames_at_sent_report[i], i + 1) << "sent report " << i;
    // The identity, M1, M3 and WSC_DONE are out when the client hears of the request they
    // answer; M5 and M7 wait for the client's reaction to M4 and M6 (its extras go into them).
    const std::map<INT, size_t> expected = {{241, 1}, {243, 1}, {5, 1}, {8, 0}, {10, 0}, {12, 1}};
    for (const auto& [code, out] : expected)
        EXPECT_EQ(answers_out_at_received_report[code], out) << "received " << code;
    EXPECT_TRUE(done_out_at_credential);
}

TEST(EnrolleeScript, FramesGoFromTheStationToTheAccessPoint) {
    ScriptedRun run(Script::MainPath, kPin);
    run.Start();
    ASSERT_EQ(run.Recorder().WaitForResult(10s), SuppResult_Success);
    run.Stop();
    for (const Frame& frame : run.Authenticator().Frames()) {
        ASSERT_GE(frame.size(), 18u);
        EXPECT_TRUE(std::equal(kApMac, kApMac + 6, frame.begin()));
        EXPECT_TRUE(std::equal(kStationMac, kStationMac + 6, frame.begin() + 6));
        EXPECT_EQ(frame[12], 0x88);
        EXPECT_EQ(frame[13], 0x8E);
    }
}

// A repeated M2 is answered with the M3 sent before, byte for byte (new secret nonces would not
// match the hashes the registrar already holds).
TEST(EnrolleeScript, RepeatedRequestIsAnsweredWithTheSameBytes) {
    ScriptedRun run(Script::RepeatedM2, kPin);
    run.Start();
    ASSERT_EQ(run.Recorder().WaitForResult(10s), SuppResult_Success);
    run.Stop();
    std::vector<Frame> m3s;
    for (const RecordedEvent& event : run.Recorder().Events()) {
        if (event.kind == SuppEvent_MessageSent && event.code == 7)
            m3s.push_back(event.data);
    }
    ASSERT_EQ(m3s.size(), 2u);
    EXPECT_EQ(m3s[0], m3s[1]);
    std::vector<Frame> frames = run.Authenticator().Frames();
    // EAPOL-Start, identity, M1, M3, M3: the two M3 frames are identical.
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(frames[3], frames[4]);
}

// A peer that answers, but never finishes: the overall timer ends the run, with a timeout, when
// neither the retransmission nor the state timer would.
TEST(EnrolleeScript, OverallTimerEndsARunThatNothingElseEnds) {
    ScriptedRun run(Script::Silent, kPin,
                    ScTimerPlan{.retransmit = 60000, .state = 60000, .overall = 300});
    run.Start();
    EXPECT_EQ(run.Recorder().WaitForResult(10s), SuppResult_FailureTimeout);
    run.Stop();
    EXPECT_EQ(run.Recorder().Results(), std::vector<INT>{SuppResult_FailureTimeout});
    EXPECT_EQ(run.Recorder().Messages(SuppEvent_MessageSent), std::vector<INT>{240});
}

// The WSC_NACK that refuses a registrar's public key outside the group belongs to the
// conversation: it carries M1's Enrollee Nonce and M2's Registrar Nonce.
TEST(EnrolleeScript, NackRefusingThePublicKeyCarriesTheConversationsNonces) {
    ScriptedRun run(Script::PublicKeyOutOfGroup, kPin);
    run.Start();
    ASSERT_EQ(run.Recorder().WaitForResult(10s), SuppResult_Failure);
    run.Stop();
    auto attribute = [&](SuppEvent kind, INT type, uint16_t attribute) {
        std::vector<uint8_t> value;
        for (const RecordedEvent& event : run.Recorder().Events()) {
            if (event.kind == kind && event.code == type) {
                EXPECT_TRUE(FindAttribute(event.data, attribute, &value)) << type;
                break;
            }
        }
        return value;
    };
    const std::vector<uint8_t> enrollee_nonce = attribute(SuppEvent_MessageSent, 4, 0x101A);
    const std::vector<uint8_t> registrar_nonce = attribute(SuppEvent_MessageReceived, 5, 0x1039);
    ASSERT_EQ(enrollee_nonce.size(), 16u);
    ASSERT_EQ(registrar_nonce.size(), 16u);
    EXPECT_EQ(attribute(SuppEvent_MessageSent, 14, 0x101A), enrollee_nonce);
    EXPECT_EQ(attribute(SuppEvent_MessageSent, 14, 0x1039), registrar_nonce);
}

// No answer to EAPOL-Start: it is repeated by the retransmission timer, and the state timer ends
// the run with a timeout.
TEST(EnrolleeScript, UnansweredEapolStartIsRepeatedUntilTheStateTimerEndsTheRun) {
    ScriptedRun run(Script::Silent, kPin,
                    ScTimerPlan{.retransmit = 100, .state = 1000, .overall = 20000});
    run.Start();
    EXPECT_EQ(run.Recorder().WaitForResult(10s), SuppResult_FailureTimeout);
    run.Stop();
    std::vector<INT> sent = run.Recorder().Messages(SuppEvent_MessageSent);
    EXPECT_GE(sent.size(), 3u);
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](INT type) { return type == 240; }));
    EXPECT_EQ(run.Recorder().Results(), std::vector<INT>{SuppResult_FailureTimeout});
}

}  // namespace
}  // namespace wsctest
