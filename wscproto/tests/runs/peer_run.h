// One run of the library file, loaded as the setup API loads it, over the station end of a peer
// network: the client side of a peer test.
#pragma once

#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_network.h"
#include "peer_testing/peer_tests.h"
#include "run_recorder.h"

#include "wscproto/enrollee_info.h"

#include <gtest/gtest.h>

#include <functional>

namespace wsctest {

using krltest::ApNetwork;
using krltest::ConfigValue;
using krltest::HostapdPeer;
using krltest::MacAddress;
using krltest::PeerNetwork;
using krltest::RandomMacAddress;

struct PeerRunOutcome {
    INT result = 0;  // the first result other than SuppResult_WillSucceed; 0 when none came
    std::vector<INT> results;
    std::vector<INT> sent;
    std::vector<INT> received;
    std::vector<uint8_t> credentials;           // the last SuppEvent_CredentialsRaw
    std::vector<std::vector<uint8_t>> updates;  // each SuppEvent_UpdateCredentials
    std::string trace;                          // the whole level-5 trace
};

// The client's reaction to an event, on the run's state-machine thread.
using PeerReaction = std::function<void(ISupplicant& run, const RecordedEvent& event)>;

// A peer test's fixture: without root the test fails under CI and is skipped elsewhere.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override { KRL_REQUIRE_PEER_TESTS(); }
    // Keeps the names of this test's namespaces and interfaces apart from the other tests'.
    static std::string Tag();
};

// Runs the mode with the record until its result (at most 60 s), then stops it.
PeerRunOutcome RunOverPeerNetwork(const PeerNetwork& network, SuppMode mode,
                                  const EnrolleeInfo& info, const PeerReaction& react = nullptr);

}  // namespace wsctest
