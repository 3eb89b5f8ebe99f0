// The adapters as network connections: their list with its state, and disabling and enabling one
// as the clients of the driver see it.
#include "driver/connections.h"

#include <gtest/gtest.h>

#include "radio_fixture.h"

namespace driver::testing {
namespace {

class Connections : public RadioTest {
protected:
    void SetUp() override {
        // The wired adapter is appended after the fixture's wireless one, and the list test relies
        // on that order.
        UseConfig(RadioConfigText() +
                  "adapter {W}\ndescription Wired\nmac 00:11:22:33:44:66\nwireless no\n");
    }
};

TEST_F(Connections, ListShowsEachAdapterWithItsMediaState) {
    const Connection wireless{kAdapter, u"", true, true, false, true};
    const Connection wired{u"{W}", u"Wired", false, true, true};
    EXPECT_EQ(driver::Connections(), (std::vector<Connection>{wireless, wired}));

    HANDLE link = OpenAdapter();
    // Associating with the access point is what turns the wireless adapter's media state from
    // false to true.
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Cafe")));
    EXPECT_TRUE(driver::Connections()[0].mediaConnected);

    // This configuration holds only {W}, so index 0 now means the wired adapter. Its oid line
    // makes it disconnected, whereas without one it counted as connected above.
    UseConfig("adapter {W}\nmac 00:11:22:33:44:66\nwireless no\noid 0x00010114 u32:1\n");
    EXPECT_FALSE(driver::Connections()[0].mediaConnected)
        << "a wired adapter reporting its medium disconnected";
}

TEST_F(Connections, DisablingRemovesTheAdapterAndEnablingBringsItBackAsConfigured) {
    HANDLE root = Open(u"\\\\.\\GAVEX");
    HANDLE link = OpenAdapter();
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Cafe")));
    // Takes the connect event off the queue, so that the read started below stays pending until
    // the adapter is disabled.
    ASSERT_EQ(Events(link), std::vector<uint32_t>{kConnect});
    PendingIo pnp(kPnpReadBufferSize);
    StartPnpRead(root, pnp);
    PendingIo unbound(2048);
    StartRead(link, unbound);

    ASSERT_TRUE(DisableConnection(kAdapter));
    // The handle stays open after the adapter goes. Its waiting read completes with the unbound
    // event instead of failing.
    EXPECT_EQ(unbound.Wait(link).output,
              EncodeMessage(ImdMsg_AdapterEvent, EncodeAdapterEvent(GavexAdptEvt_AdapterUnbound)));
    EXPECT_EQ(pnp.Wait(root).output, EncodePnpMessage(ImdPnpEvt_AdapterRemoved, kAdapter));
    EXPECT_FALSE(DisableConnection(kAdapter));
    // A disabled adapter is listed after the present ones, so it moves from the front to the back.
    EXPECT_EQ(driver::Connections().back(), (Connection{kAdapter, u"", true, false, false, true}));
    EXPECT_EQ(Ioctl(link, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({OID_802_11_SSID, 36}), 52).error,
              ERROR_DEVICE_NOT_CONNECTED);
    std::string error;
    AdapterConfig sameName;
    sameName.name = kAdapter;
    EXPECT_FALSE(test::AddAdapter(sameName, error)) << "the name stays taken";

    // The earlier read was used up by the removal event, so a new one must wait before the adapter
    // returns.
    StartPnpRead(root, pnp);
    ASSERT_TRUE(EnableConnection(kAdapter, error)) << error;
    EXPECT_EQ(pnp.Wait(root).output, EncodePnpMessage(ImdPnpEvt_AdapterAdded, kAdapter));
    // Enabling twice succeeds, unlike disabling twice, which is refused above.
    EXPECT_TRUE(EnableConnection(kAdapter, error)) << "already enabled";
    // The enabled adapter joins the end of the present ones, so it now follows {W} and doesn't
    // regain its first place.
    EXPECT_EQ(driver::Connections().back(), (Connection{kAdapter, u"", true, true, false, true}));

    // The old handle was unbound, so a new one is opened. The association with "Cafe" was lost
    // with the old radio.
    HANDLE rebound = OpenAdapter();
    EXPECT_EQ(Query(rebound, OID_GEN_MEDIA_CONNECT_STATUS), EncodeU32(NdisMediaStateDisconnected))
        << "a new radio";
    EXPECT_EQ(Status().associatedBssid, std::nullopt);
}

TEST_F(Connections, UnknownAdaptersAreRefused) {
    std::string error;
    EXPECT_FALSE(DisableConnection(u"{unknown}"));
    EXPECT_FALSE(EnableConnection(u"{unknown}", error));
    EXPECT_EQ(error, "no adapter named {unknown}");
}

}  // namespace
}  // namespace driver::testing
