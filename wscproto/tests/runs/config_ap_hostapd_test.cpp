// The access-point configuration run against hostapd with an access-point PIN, over a veth pair:
// hostapd is the enrollee toward this registrar. Each test makes its own namespaces, veth pair and
// hostapd (with a fresh configuration file, which hostapd rewrites when it is configured), and
// removes them again; runs against one hostapd use fresh station addresses.
#include "enrollee_setup.h"
#include "peer_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

namespace wsctest {
namespace {

constexpr char kApPin[] = "12345670";
constexpr char kWrongPin[] = "87654325";

struct NewNetwork {
    std::string ssid = "KrlNewNet";
    std::string passphrase = "new-Passphrase-5512";
};

void PutText(std::vector<BYTE>& out, WORD type, const std::string& text) {
    PutTlv(out, type,
           std::span<const BYTE>(reinterpret_cast<const BYTE*>(text.data()), text.size()));
}

// What the client does while hostapd's M7 is reported to it.
enum class Client {
    Reads,       // sets no settings: the run ends after M7
    Configures,  // sets the new network
};

std::string AttributeText(const std::vector<uint8_t>& tlvs, uint16_t type) {
    std::vector<uint8_t> value;
    return FindAttribute(tlvs, type, &value) ? std::string(value.begin(), value.end())
                                             : std::string();
}

class ConfigApHostapd : public PeerTest {
protected:
    // hostapd with the access-point PIN, configured with ap_'s network or unconfigured.
    bool StartHostapd(bool configured) {
        ap_.apPin = kApPin;
        ap_.configured = configured;
        network_ = std::make_unique<PeerNetwork>(Tag());
        hostapd_ = std::make_unique<HostapdPeer>(*network_, ap_);
        if (network_->Ready() && hostapd_->Ready())
            return true;
        ADD_FAILURE() << "peer network or hostapd did not come up\n" << hostapd_->Log();
        return false;
    }

    // One run from a fresh station address with the PIN.
    PeerRunOutcome Run(const char* pin, Client client) {
        MacAddress station = RandomMacAddress();
        EnrolleeInfo info = MakeRegistrarInfo(station.data(), network_->ApMac().data(), pin);
        std::vector<BYTE> settings = NewSettings();
        PeerRunOutcome outcome = RunOverPeerNetwork(
            *network_, SuppMode_ConfigAp, info, [&](ISupplicant& run, const RecordedEvent& event) {
                if (event.kind != SuppEvent_UpdateCredentials)
                    return;
                if (client == Client::Reads)
                    run.SetCredentials(nullptr, 0);
                if (client == Client::Configures)
                    run.SetCredentials(settings.data(), static_cast<UINT>(settings.size()));
            });
        if (outcome.result == 0)
            ADD_FAILURE() << "no result\n" << hostapd_->Log();
        return outcome;
    }

    // The settings a client gives the access point, as the setup API sends them.
    std::vector<BYTE> NewSettings() const {
        std::vector<BYTE> settings;
        const BYTE networkIndex = 1;
        const BYTE wpa2Psk[2] = {0x00, 0x20};
        const BYTE aes[2] = {0x00, 0x08};
        PutTlv(settings, 0x1026, std::span<const BYTE>(&networkIndex, 1));
        PutText(settings, 0x1045, new_.ssid);
        PutTlv(settings, 0x1003, wpa2Psk);
        PutTlv(settings, 0x100F, aes);
        PutText(settings, 0x1027, new_.passphrase);
        PutTlv(settings, 0x1020, network_->ApMac());
        return settings;
    }

    // hostapd applies new settings after the exchange; waits (bounded) until get_config shows the
    // new network, and answers what it showed last.
    std::string ConfigWithNewNetwork() {
        std::string config;
        for (int attempt = 0; attempt < 100; ++attempt) {
            config = hostapd_->GetConfig();
            if (ConfigValue(config, "ssid") == new_.ssid)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return config;
    }

    void ExpectNewNetwork() {
        std::string config = ConfigWithNewNetwork();
        EXPECT_EQ(ConfigValue(config, "ssid"), new_.ssid) << config;
        EXPECT_EQ(ConfigValue(config, "passphrase"), new_.passphrase) << config;
        EXPECT_EQ(ConfigValue(config, "wps_state"), "configured") << config;
    }

    ApNetwork ap_;
    NewNetwork new_;
    std::unique_ptr<PeerNetwork> network_;
    std::unique_ptr<HostapdPeer> hostapd_;
};

TEST_F(ConfigApHostapd, ReadsHostapdsSettings) {
    ASSERT_TRUE(StartHostapd(true));
    PeerRunOutcome outcome = Run(kApPin, Client::Reads);
    EXPECT_EQ(outcome.results, std::vector<INT>{SuppResult_Success});
    ASSERT_EQ(outcome.updates.size(), 1u);
    EXPECT_EQ(AttributeText(outcome.updates[0], 0x1045), ap_.ssid);
    EXPECT_EQ(AttributeText(outcome.updates[0], 0x1027), ap_.passphrase);
    ASSERT_FALSE(outcome.sent.empty());
    EXPECT_EQ(outcome.sent.back(), 14);  // the WSC_NACK that ends a run that only reads
    EXPECT_EQ(ConfigValue(hostapd_->GetConfig(), "ssid"), ap_.ssid);
}

TEST_F(ConfigApHostapd, SetsNewSettings) {
    ASSERT_TRUE(StartHostapd(true));
    PeerRunOutcome outcome = Run(kApPin, Client::Configures);
    EXPECT_EQ(outcome.results, (std::vector<INT>{SuppResult_WillSucceed, SuppResult_Success}));
    ASSERT_EQ(outcome.updates.size(), 1u);
    EXPECT_EQ(AttributeText(outcome.updates[0], 0x1045), ap_.ssid);
    ExpectNewNetwork();
}

// An unconfigured hostapd sends no settings in M7; the client's settings configure it.
TEST_F(ConfigApHostapd, ConfiguresAnUnconfiguredHostapd) {
    ASSERT_TRUE(StartHostapd(false));
    PeerRunOutcome outcome = Run(kApPin, Client::Configures);
    EXPECT_EQ(outcome.results, (std::vector<INT>{SuppResult_WillSucceed, SuppResult_Success}));
    ASSERT_EQ(outcome.updates.size(), 1u);
    EXPECT_TRUE(outcome.updates[0].empty());
    ExpectNewNetwork();
}

TEST_F(ConfigApHostapd, WrongPinEndsWithThePinFailure) {
    ASSERT_TRUE(StartHostapd(true));
    PeerRunOutcome outcome = Run(kWrongPin, Client::Reads);
    EXPECT_EQ(outcome.results, std::vector<INT>{SuppResult_FailurePIN});
    EXPECT_TRUE(outcome.updates.empty());
}

// After three wrong PINs hostapd locks its setup and refuses the next registrar's M2, even with
// the right PIN: that run ends as a plain failure.
TEST_F(ConfigApHostapd, ThreeWrongPinsLockTheAccessPoint) {
    ASSERT_TRUE(StartHostapd(true));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_EQ(Run(kWrongPin, Client::Reads).results, std::vector<INT>{SuppResult_FailurePIN})
            << attempt;
    }
    PeerRunOutcome locked = Run(kApPin, Client::Reads);
    EXPECT_EQ(locked.results, std::vector<INT>{SuppResult_Failure});
    EXPECT_EQ(locked.received, (std::vector<INT>{241, 4, 14}));
    EXPECT_TRUE(locked.updates.empty());
}

// The whole level-5 trace of a run that reads hostapd's settings and sets new ones, packet dumps
// included, holds neither the PIN nor either passphrase, as text or as dumped bytes.
TEST_F(ConfigApHostapd, TraceOfAWholeRunHoldsNoSecret) {
    ASSERT_TRUE(StartHostapd(true));
    PeerRunOutcome outcome = Run(kApPin, Client::Configures);
    ASSERT_EQ(outcome.result, SuppResult_Success);
    ASSERT_NE(outcome.trace.find("Packet Dump"), std::string::npos);
    std::string dumped = DumpedBytes(outcome.trace);
    ASSERT_FALSE(dumped.empty());
    for (const std::string& secret : {std::string(kApPin), ap_.passphrase, new_.passphrase}) {
        EXPECT_EQ(outcome.trace.find(secret), std::string::npos) << secret;
        EXPECT_EQ(dumped.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace wsctest
