// The enrollee against hostapd's registrar over a veth pair: each test makes its own namespaces,
// veth pair (fresh addresses) and hostapd, and removes them again.
#include "enrollee_setup.h"
#include "peer_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace wsctest {
namespace {

constexpr char kApPin[] = "12345670";
constexpr char kPushButtonPassword[] = "00000000";
constexpr DWORD kPushButtonPasswordId = 4;

class EnrolleeHostapd : public PeerTest {
protected:
    // One whole enrollee run against hostapd; `prepare` arms hostapd's registrar (or not).
    template <class Prepare>
    PeerRunOutcome Run(const char* pin, DWORD passwordId, Prepare prepare) {
        PeerNetwork network(Tag());
        HostapdPeer hostapd(network, ap_);
        if (!network.Ready() || !hostapd.Ready()) {
            ADD_FAILURE() << "peer network or hostapd did not come up\n" << hostapd.Log();
            return {};
        }
        if (!prepare(hostapd)) {
            ADD_FAILURE() << "hostapd_cli refused\n" << hostapd.Log();
            return {};
        }
        EnrolleeInfo info =
            MakeEnrolleeInfo(network.StationMac().data(), network.ApMac().data(), pin, passwordId);
        PeerRunOutcome outcome = RunOverPeerNetwork(network, SuppMode_Enrollee, info);
        hostapd_log_ = hostapd.Log();
        if (outcome.result == 0)
            ADD_FAILURE() << "no result\n" << hostapd_log_;
        return outcome;
    }

    // The credential delivered holds hostapd's network.
    void ExpectApCredential(const PeerRunOutcome& outcome) {
        std::vector<uint8_t> credential, ssid, authentication, encryption, key;
        ASSERT_TRUE(FindAttribute(outcome.credentials, 0x100E, &credential));
        ASSERT_TRUE(FindAttribute(credential, 0x1045, &ssid));
        ASSERT_TRUE(FindAttribute(credential, 0x1003, &authentication));
        ASSERT_TRUE(FindAttribute(credential, 0x100F, &encryption));
        ASSERT_TRUE(FindAttribute(credential, 0x1027, &key));
        EXPECT_EQ(std::string(ssid.begin(), ssid.end()), ap_.ssid);
        EXPECT_EQ(authentication, (std::vector<uint8_t>{0x00, 0x20}));  // WPA2-PSK
        EXPECT_EQ(encryption, (std::vector<uint8_t>{0x00, 0x08}));      // AES
        EXPECT_EQ(std::string(key.begin(), key.end()), krltest::DerivedPsk(ap_));
    }

    ApNetwork ap_;
    std::string hostapd_log_;  // hostapd's debug output at the end of the last run
};

TEST_F(EnrolleeHostapd, PinRunDeliversTheApCredentialAndSucceeds) {
    PeerRunOutcome outcome = Run(kApPin, 0, [](HostapdPeer& ap) { return ap.WpsPin(kApPin); });
    EXPECT_EQ(outcome.result, SuppResult_Success);
    ExpectApCredential(outcome);
}

TEST_F(EnrolleeHostapd, WrongPinEndsWithThePinFailure) {
    PeerRunOutcome outcome = Run("87654325", 0, [](HostapdPeer& ap) { return ap.WpsPin(kApPin); });
    EXPECT_EQ(outcome.result, SuppResult_FailurePIN);
    EXPECT_TRUE(outcome.credentials.empty());
}

TEST_F(EnrolleeHostapd, NoPinAtTheApEndsAfterM2D) {
    PeerRunOutcome outcome = Run(kApPin, 0, [](HostapdPeer&) { return true; });
    EXPECT_EQ(outcome.result, SuppResult_Failure);
    ASSERT_FALSE(outcome.received.empty());
    EXPECT_NE(std::find(outcome.received.begin(), outcome.received.end(), 6),
              outcome.received.end());
    EXPECT_EQ(std::find(outcome.received.begin(), outcome.received.end(), 5),
              outcome.received.end());
}

// An access point that speaks only version 1.0 of the protocol (hostapd forced to it: no version-2
// extension in its messages) hands out its network all the same.
TEST_F(EnrolleeHostapd, PinRunAgainstAVersion10RegistrarSucceeds) {
    PeerRunOutcome outcome = Run(kApPin, 0, [](HostapdPeer& ap) {
        return ap.Control({"set", "wps_version_number", "0x10"}) && ap.WpsPin(kApPin);
    });
    EXPECT_EQ(outcome.result, SuppResult_Success);
    ExpectApCredential(outcome);
    const size_t m2 = hostapd_log_.find("WPS: Building Message M2");
    ASSERT_NE(hostapd_log_.find("WPS: Testing - force WPS version 1.0"), std::string::npos);
    ASSERT_NE(m2, std::string::npos);
    EXPECT_EQ(hostapd_log_.find("* Version2", m2), std::string::npos);
}

TEST_F(EnrolleeHostapd, PushButtonRunDeliversTheApCredential) {
    PeerRunOutcome outcome = Run(kPushButtonPassword, kPushButtonPasswordId,
                                 [](HostapdPeer& ap) { return ap.WpsPbc(); });
    EXPECT_EQ(outcome.result, SuppResult_Success);
    ExpectApCredential(outcome);
}

// The whole level-5 trace of a run, packet dumps included, holds neither the PIN nor the
// network's passphrase or key, as text or as dumped bytes.
TEST_F(EnrolleeHostapd, TraceOfAWholeRunHoldsNoSecret) {
    PeerRunOutcome outcome = Run(kApPin, 0, [](HostapdPeer& ap) { return ap.WpsPin(kApPin); });
    ASSERT_EQ(outcome.result, SuppResult_Success);
    ASSERT_NE(outcome.trace.find("Packet Dump"), std::string::npos);
    EXPECT_EQ(outcome.trace.find(kApPin), std::string::npos);
    EXPECT_EQ(outcome.trace.find(ap_.passphrase), std::string::npos);
    EXPECT_EQ(outcome.trace.find(krltest::DerivedPsk(ap_)), std::string::npos);
    std::string dumped = DumpedBytes(outcome.trace);
    ASSERT_FALSE(dumped.empty());
    EXPECT_EQ(dumped.find(kApPin), std::string::npos);
    EXPECT_EQ(dumped.find(ap_.passphrase), std::string::npos);
    EXPECT_EQ(dumped.find(krltest::DerivedPsk(ap_)), std::string::npos);
}

}  // namespace
}  // namespace wsctest
