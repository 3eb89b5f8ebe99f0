// The IP information of a bridged adapter comes from the Linux interface it stands for, here the
// station's end of a veth pair in a namespace of its own, read again at each request as the
// interface's addresses and routes change.
#include "clientcore_fixture.h"
#include "peer_testing/child_process.h"
#include "peer_testing/peer_network.h"
#include "peer_testing/peer_tests.h"

namespace clientcore_test {
namespace {

// The adapter in this configuration is bridged to a real interface, which the test changes with
// the `ip` command while the library stays loaded.
class IpInfoPeer : public ClientcoreTest {
protected:
    void SetUp() override {
        KRL_REQUIRE_PEER_TESTS();
        // The network must be ready before the base SetUp runs, because that calls ConfigText,
        // which writes the interface and namespace names into the driver's configuration.
        ASSERT_TRUE(network_.Ready()) << network_.Error();
        ClientcoreTest::SetUp();
    }
    std::string ConfigText() const override {
        return "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\nmac 00:11:22:33:44:55\n"
               "backend bridge " +
               network_.StationInterface() + "\nnetns " + network_.StationNamespace() +
               "\naccess_point 02:00:00:00:01:01\n  ssid Home\n";
    }
    // Runs `ip` inside the station's namespace, so the host's own interfaces are not touched. The
    // arguments are taken by value because the common prefix is put in front of them.
    bool Ip(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"ip", "-n", network_.StationNamespace()});
        return krltest::RunCommand(arguments) == 0;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the interface outlives
    // the library that reads it.
    krltest::PeerNetwork network_;
};

// The steps build on each other with one adapter object, so each expectation holds only after all
// steps before it.
TEST_F(IpInfoPeer, AddressMaskAndGatewayFollowTheInterface) {
    const std::string station = network_.StationInterface();
    struct Step {
        const char* what;
        std::vector<std::vector<std::string>> commands;
        WcStatus addressStatus;
        std::u16string address, mask, gateway;
    };
    const Step steps[] = {
        {"no address but the link-local one", {}, WC_STATUS_NOT_FOUND, u"", u"", u""},
        {"an IPv6 address",
         {{"addr", "add", "fd00:118::2/64", "dev", station, "nodad"}},
         WC_STATUS_SUCCESS,
         u"fd00:118::2",
         u"ffff:ffff:ffff:ffff::",
         u""},
        {"an IPv4 address goes first",
         {{"addr", "add", "10.118.7.2/24", "dev", station}},
         WC_STATUS_SUCCESS,
         u"10.118.7.2",
         u"255.255.255.0",
         u""},
        {"a default route",
         {{"route", "add", "default", "via", "10.118.7.1", "dev", station}},
         WC_STATUS_SUCCESS,
         u"10.118.7.2",
         u"255.255.255.0",
         u"10.118.7.1"},
        {"the address replaced",
         {{"addr", "flush", "dev", station, "scope", "global"},
          {"addr", "add", "10.118.8.9/16", "dev", station}},
         WC_STATUS_SUCCESS,
         u"10.118.8.9",
         u"255.255.0.0",
         u""},
    };
    WcAdapter* adapter = Adapter(0);
    ASSERT_NE(adapter, nullptr);
    for (const Step& step : steps) {
        // The first step has no commands and looks at the interface as it was set up.
        for (const auto& command : step.commands) {
            ASSERT_TRUE(Ip(command)) << step.what;
        }
        WcIpInfo* info = nullptr;
        ASSERT_EQ(adapter->GetIpInfo(&info), WC_STATUS_SUCCESS) << step.what;
        ASSERT_NE(info, nullptr);
        // Fresh in each step, so a getter that finds nothing leaves an address whose text is
        // expected to be empty.
        WuIp6Address address, mask, gateway;
        EXPECT_EQ(info->GetIPAddress(&address), step.addressStatus) << step.what;
        info->GetSubnetMask(&mask);
        // The gateway call must succeed exactly in the steps that name a gateway.
        EXPECT_EQ(info->GetGateway(&gateway) == WC_STATUS_SUCCESS, !step.gateway.empty())
            << step.what;
        EXPECT_EQ(address.ToString(), step.address) << step.what;
        EXPECT_EQ(mask.ToString(), step.mask) << step.what;
        EXPECT_EQ(gateway.ToString(), step.gateway) << step.what;
        // Each step asks for a new information object and gives it back before the interface
        // changes again.
        info->Release();
    }

    ASSERT_TRUE(Ip({"link", "del", station}));
    WcIpInfo* info = nullptr;
    // The adapter object is still valid without its interface. The request fails by status and
    // leaves the pointer null.
    EXPECT_EQ(adapter->GetIpInfo(&info), WC_STATUS_NOT_FOUND) << "the interface is gone";
    EXPECT_EQ(info, nullptr);
    adapter->Release();
}

}  // namespace
}  // namespace clientcore_test
