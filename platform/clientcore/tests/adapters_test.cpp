// The adapters as the library reports them, through its entry: the list, the state and signal
// following the radio, and the insertion and removal notifications naming their adapter.
#include <set>

#include "clientcore_fixture.h"
#include "driver/driver_config.h"

namespace clientcore_test {
namespace {

using Adapters = ClientcoreTest;

TEST_F(Adapters, OnlyWirelessAdaptersAreListedWithTheirIdentity) {
    // For these arguments the entry must hand back null, while the fixture's own root reports API
    // version 2.
    EXPECT_EQ(WcLoadAPI2(0x10000, nullptr), nullptr);
    EXPECT_EQ(root_->GetApiVersion(), 2u);
    WcVersionRecord versions;
    ASSERT_EQ(root_->GetVersionInfo(&versions), WC_STATUS_SUCCESS);
    EXPECT_NE(versions.versions[0], WcVersionInfo{}) << "the package's version";
    EXPECT_EQ(versions.versions[3], WcVersionInfo{}) << "the reserved entry";
    // These two entries need only agree with each other; the test does not fix their value.
    EXPECT_EQ(versions.versions[1], versions.versions[2]);
    int count = 0;
    ASSERT_EQ(adapters_->GetAdapterCount(&count), WC_STATUS_SUCCESS);
    EXPECT_EQ(count, 1);
    WcAdapter* adapter = Adapter(0);
    ASSERT_NE(adapter, nullptr);
    std::u16string name;
    WuMacAddress mac;
    EXPECT_EQ(adapter->GetName(&name), WC_STATUS_SUCCESS);
    EXPECT_EQ(name, kFirst);
    EXPECT_EQ(adapter->GetMacAddress(&mac), WC_STATUS_SUCCESS);
    EXPECT_EQ(mac.ToString(), u"00-11-22-33-44-55");
    WcAdapter* none = nullptr;
    // With one adapter listed, index 1 is the first one out of range.
    EXPECT_EQ(adapters_->GetAdapter(1, &none), WC_STATUS_NOT_FOUND);

    WcAdapterDriver* driver = nullptr;
    ASSERT_EQ(adapter->GetAdapterDriver(&driver, 0), WC_STATUS_SUCCESS);
    EXPECT_EQ(driver->QueryDriverValue(), 0x17ECu);
    WcDeviceInfo info;
    ASSERT_EQ(driver->GetDeviceInfo(&info), WC_STATUS_SUCCESS);
    EXPECT_EQ(info.bands, 3u);                     // the radio's 2.4 and 5 GHz network types
    EXPECT_NE(info.securityMask & (1u << 7), 0u);  // WPA2-PSK among the capability pairs
    std::u16string version;
    EXPECT_EQ(driver->GetDriverFileVersionStr(&version), WC_STATUS_SUCCESS);
    EXPECT_EQ(version, u"2.0.0.414");
    adapter->Release();
}

// Sets the fixture's dual-band adapter beside one with 2.4 GHz only, HT and no security. Between
// them the A, N and passphrase flags are each seen both set and clear, and the device information
// is compared with the capability record made from it.
TEST_F(Adapters, DeviceInformationAndCapabilitiesFollowTheRadiosConfiguration) {
    driver::AdapterConfig single;
    single.name = kSecond;
    single.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x77};
    single.radio.driverId = 0x17EC;
    single.radio.band5 = false;
    single.radio.ht = true;
    single.radio.capabilities = std::vector<driver::AuthEncryption>{
        {driver::Ndis802_11AuthModeOpen, driver::Ndis802_11EncryptionDisabled}};
    RecordingSinks sinks;
    // Registered before the adapter is added, since an insertion that came first would go unseen.
    ASSERT_EQ(adapters_->RegisterForEvents(WC_NOTIFY_ADAPTER_INSERT, &sinks, 0), WC_STATUS_SUCCESS);
    std::string error;
    ASSERT_TRUE(driver::test::AddAdapter(single, error)) << error;
    // An expected record holds the manager's notification, the adapter's status event, the event's
    // value and the adapter's name; the kind that does not apply is 0. The wait comes before the
    // loop because Adapter(1) needs the library to have taken in the insertion.
    ASSERT_TRUE(sinks.WaitFor({WC_NOTIFY_ADAPTER_INSERT, 0, 0, kSecond}));
    ASSERT_EQ(adapters_->UnregisterForEvents(0, &sinks, 0), WC_STATUS_SUCCESS);
    WcUtility* utility = root_->GetUtility(0);
    struct Expected {
        uint32_t bands;
        uint32_t ht;
        uint32_t securityMask;
        int a, b, g, n, passphrase;
    };
    // The first row is the fixture's adapter, the second the one added above. Its only capability
    // pair is open authentication, mode 0, which gives the mask 1 << 0 = 0x01; neither bit 4 nor
    // bit 7 is set, so passphrase is 0.
    const Expected expected[] = {{3, 0, 0xDB, 1, 1, 1, 0, 1}, {1, 1, 0x01, 0, 1, 1, 1, 0}};
    for (int index = 0; index < 2; ++index) {
        WcAdapter* adapter = Adapter(index);
        WcAdapterDriver* driver = nullptr;
        ASSERT_EQ(adapter->GetAdapterDriver(&driver, 0), WC_STATUS_SUCCESS);
        WcDeviceInfo info;
        ASSERT_EQ(driver->GetDeviceInfo(&info), WC_STATUS_SUCCESS);
        EXPECT_EQ(info.bands, expected[index].bands) << index;
        EXPECT_EQ(info.ht, expected[index].ht) << index;
        EXPECT_EQ(info.securityMask, expected[index].securityMask) << index;
        WcCapabilities capabilities;
        ASSERT_EQ(utility->GetCapabilities(adapter, &capabilities), WC_STATUS_SUCCESS);
        // Any version above 2 passes, so raising the record's version does not break the test.
        EXPECT_GT(capabilities.version, 2u);
        EXPECT_EQ(utility->IsCapabilityA(capabilities), expected[index].a) << index;
        EXPECT_EQ(utility->IsCapabilityB(capabilities), expected[index].b) << index;
        EXPECT_EQ(utility->IsCapabilityG(capabilities), expected[index].g) << index;
        EXPECT_EQ(utility->IsCapabilityN(capabilities), expected[index].n) << index;
        EXPECT_EQ(utility->SupportsProfileSecurity(capabilities.capabilityFlags),
                  expected[index].passphrase)
            << index;
        adapter->Release();
    }
}

// Takes one adapter through joining, losing its access point, joining again and switching the
// radio off. Each change is awaited through its event before the state is read, because the state
// follows the radio and not the call that started the change.
TEST_F(Adapters, StateAndSignalFollowTheRadio) {
    WcAdapter* adapter = Adapter(0);
    RecordingSinks sinks;
    ASSERT_EQ(adapter->RegisterStatusEvents(WC_EVENT_ALL, &sinks, 0), WC_STATUS_SUCCESS);
    uint32_t state = 0;
    ASSERT_EQ(adapter->GetState(&state), WC_STATUS_SUCCESS);
    EXPECT_EQ(state, WC_ADAPTER_STATE_DISCONNECTED);

    WcProfile* home = Create(HomeProfile());
    WcAdapterConfig* config = nullptr;
    ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
    ASSERT_EQ(config->SetActiveProfile(home, 0), WC_STATUS_SUCCESS);
    // Success from SetActiveProfile does not yet mean a connection. The value 1 in these events
    // reports the link as up, 0 as down.
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_ASSOCIATE_STATUS, 1, kFirst}));
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 1, kFirst}));
    EXPECT_EQ(adapter->GetState(&state), WC_STATUS_SUCCESS);
    EXPECT_EQ(state, WC_ADAPTER_STATE_CONNECTED);
    // Asks the simulated radio directly, so the mode is checked at the driver's end and not only
    // as the library reports it.
    EXPECT_EQ(driver::test::GetRadioStatus(kFirst)->authenticationMode,
              7u);  // Ndis802_11AuthModeWPA2PSK
    WcAdapterDriver* driver = nullptr;
    ASSERT_EQ(adapter->GetAdapterDriver(&driver, 0), WC_STATUS_SUCCESS);
    std::u16string ssid;
    EXPECT_EQ(driver->GetSSID(&ssid), WC_STATUS_SUCCESS);
    EXPECT_EQ(ssid, u"Home");
    WcRadioSample sample;
    ASSERT_EQ(driver->GetRadioSample(&sample), WC_STATUS_SUCCESS);
    EXPECT_TRUE(sample.associated);
    EXPECT_EQ(sample.rssi, -50);
    EXPECT_EQ(sample.ssid, u"Home");
    // Channel and frequency must agree: in the 2.4 GHz band channel 6 lies at 2407 + 5 * 6 = 2437
    // MHz.
    EXPECT_EQ(sample.channel, 6u);
    EXPECT_EQ(sample.frequencyMhz, 2437u);
    // The level is worked out from the value passed in, not from the current link, so a weak
    // signal can be tested while the radio reports -50.
    EXPECT_EQ(driver->SignalStrength(-50), 4u);
    EXPECT_EQ(driver->SignalStrength(-80), 1u);
    std::u16string active;
    EXPECT_EQ(config->GetActiveProfileName(&active), WC_STATUS_SUCCESS);
    EXPECT_EQ(active, u"Home profile");

    // The access point goes out of reach: a media disconnect.
    sinks.Clear();
    // The same address is put back further down, so the network that returns is the one that was
    // lost.
    ASSERT_TRUE(driver::test::LoseAccessPoint(kFirst, {0x02, 0, 0, 0, 0x01, 0x01}));
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_ASSOCIATE_STATUS, 0, kFirst}));
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 0, kFirst}));
    EXPECT_EQ(adapter->GetState(&state), WC_STATUS_SUCCESS);
    EXPECT_EQ(state, WC_ADAPTER_STATE_DISCONNECTED);
    ASSERT_EQ(driver->GetRadioSample(&sample), WC_STATUS_SUCCESS);
    EXPECT_FALSE(sample.associated);

    // Found again and joined again.
    driver::AccessPointConfig found;
    found.bssid = {0x02, 0, 0, 0, 0x01, 0x01};
    found.ssid = {'H', 'o', 'm', 'e'};
    found.privacy = true;
    found.rssi = -70;
    ASSERT_TRUE(driver::test::PutAccessPoint(kFirst, found));
    // Activates by name this time, and in other letter case than the stored "Home profile": the
    // lookup must ignore case.
    ASSERT_EQ(config->SetActiveProfile(u"home PROFILE", 0), WC_STATUS_SUCCESS);
    // The first connection left an equal record, but the sink was cleared before the loss, so this
    // wait needs the event of the second one.
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 1, kFirst}));

    // The software radio switch leaves the network and refuses activation while off.
    sinks.Clear();
    ASSERT_EQ(driver->SetRadioState(WC_RADIO_SW_DISABLED), WC_STATUS_SUCCESS);
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 0, kFirst}));
    int32_t radio = -1;
    EXPECT_EQ(driver->GetRadioState(&radio), WC_STATUS_SUCCESS);
    EXPECT_EQ(radio, WC_RADIO_SW_DISABLED);
    // Here the refusal comes back from the call itself. The profile is the one that connected
    // before, so the switched-off radio is the only thing that has changed.
    EXPECT_NE(config->SetActiveProfile(home, 0), WC_STATUS_SUCCESS);
    // The sink is a local object, so it has to be unregistered before the test returns; otherwise
    // a later event would call into a dead object.
    ASSERT_EQ(adapter->UnregisterStatusEvents(&sinks, 0), WC_STATUS_SUCCESS);
    adapter->Release();
}

TEST_F(Adapters, AWrongKeyDoesNotAssociateAndReportsTheAuthenticationFailure) {
    WcAdapter* adapter = Adapter(0);
    RecordingSinks sinks;
    ASSERT_EQ(adapter->RegisterStatusEvents(WC_EVENT_ALL, &sinks, 0), WC_STATUS_SUCCESS);
    WcProfileData wrong = HomeProfile();
    wrong.key = u"incorrect horse battery";
    WcAdapterConfig* config = nullptr;
    ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
    WcProfile* profile = Create(wrong);
    // A wrong key is not refused at this call: activation starts, and the failure arrives
    // afterwards through the events.
    ASSERT_EQ(config->SetActiveProfile(profile, 0), WC_STATUS_SUCCESS);
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_AUTH_STATUS, 4, kFirst}));
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_AUTH_ERROR, 8, kFirst}));
    // The adapter must end with its own failure state, and the radio must hold no association.
    EXPECT_FALSE(driver::test::GetRadioStatus(kFirst)->associatedBssid.has_value());
    uint32_t state = 0;
    EXPECT_EQ(adapter->GetState(&state), WC_STATUS_SUCCESS);
    EXPECT_EQ(state, WC_ADAPTER_STATE_AUTH_FAILED);

    // Corrects the same profile object in place and activates it again, which shows that a failed
    // authentication does not block the next attempt.
    ASSERT_EQ(profile->SetData(HomeProfile()), WC_STATUS_SUCCESS);
    ASSERT_EQ(config->SetActiveProfile(profile, 0), WC_STATUS_SUCCESS);
    ASSERT_TRUE(sinks.WaitFor({0, WC_EVENT_CONNECTION_STATUS, 1, kFirst}));
    EXPECT_EQ(adapter->GetState(&state), WC_STATUS_SUCCESS);
    EXPECT_EQ(state, WC_ADAPTER_STATE_CONNECTED);
    ASSERT_EQ(adapter->UnregisterStatusEvents(&sinks, 0), WC_STATUS_SUCCESS);
    adapter->Release();
}

TEST_F(Adapters, ANetworkWhosePrivacyDoesNotMatchIsNotJoined) {
    WcAdapter* adapter = Adapter(0);
    WcProfileData open = HomeProfile();
    // Only the security settings change. The network's name stays that of the access point in
    // reach, so the mismatch in privacy is what keeps the radio from joining.
    open.authentication = WC_AUTH_OPEN;
    open.encryption = WC_ENCRYPTION_NONE;
    open.securityType = WC_SECURITY_NONE;
    WcAdapterConfig* config = nullptr;
    ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
    // Activation still returns success. That nothing was joined shows only in the radio and in the
    // state, which is plain disconnected and not the failure state that a wrong key leaves.
    ASSERT_EQ(config->SetActiveProfile(Create(open), 0), WC_STATUS_SUCCESS);
    EXPECT_FALSE(driver::test::GetRadioStatus(kFirst)->associatedBssid.has_value());
    uint32_t state = 0;
    EXPECT_EQ(adapter->GetState(&state), WC_STATUS_SUCCESS);
    EXPECT_EQ(state, WC_ADAPTER_STATE_DISCONNECTED);
    adapter->Release();
}

// Adds a second adapter, then removes the first while the test still holds it. The manager's sink
// must see both changes under the right names, and the held object must go on answering.
TEST_F(Adapters, InsertionAndRemovalNameTheirAdapter) {
    RecordingSinks sinks;
    ASSERT_EQ(adapters_->RegisterForEvents(WC_NOTIFY_ADAPTER_REMOVED | WC_NOTIFY_ADAPTER_INSERT,
                                           &sinks, 0),
              WC_STATUS_SUCCESS);
    driver::AdapterConfig second;
    second.name = kSecond;
    second.description = u"Second Wireless";
    second.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x77};
    std::string error;
    ASSERT_TRUE(driver::test::AddAdapter(second, error)) << error;
    ASSERT_TRUE(sinks.WaitFor({WC_NOTIFY_ADAPTER_INSERT, 0, 0, kSecond}));
    int count = 0;
    EXPECT_EQ(adapters_->GetAdapterCount(&count), WC_STATUS_SUCCESS);
    EXPECT_EQ(count, 2);

    // Taken before the removal, so that the calls further down reach an adapter that has already
    // left the list.
    WcAdapter* first = Adapter(0);
    RecordingSinks status;
    ASSERT_EQ(first->RegisterStatusEvents(WC_EVENT_ADAPTER_STATUS, &status, 0), WC_STATUS_SUCCESS);
    ASSERT_TRUE(driver::test::RemoveAdapter(kFirst));
    ASSERT_TRUE(sinks.WaitFor({WC_NOTIFY_ADAPTER_REMOVED, 0, 0, kFirst}));
    // Removal is reported twice over: to the manager's sinks, and to the sinks of the adapter
    // itself as a status event.
    ASSERT_TRUE(status.WaitFor({0, WC_EVENT_ADAPTER_STATUS, 1, kFirst}));
    ASSERT_EQ(first->UnregisterStatusEvents(&status, 0), WC_STATUS_SUCCESS);
    uint32_t state = 0;
    EXPECT_EQ(first->GetState(&state), WC_STATUS_SUCCESS);
    // The held object still answers after the removal and reports a state of its own, distinct
    // from disconnected.
    EXPECT_EQ(state, WC_ADAPTER_STATE_REMOVED);
    first->Release();
    EXPECT_EQ(adapters_->GetAdapterCount(&count), WC_STATUS_SUCCESS);
    EXPECT_EQ(count, 1);
    // An index is a position, not an identity: the second adapter moves from 1 to 0 once the first
    // is gone.
    WcAdapter* remaining = Adapter(0);
    std::u16string name;
    remaining->GetName(&name);
    EXPECT_EQ(name, kSecond);
    remaining->Release();
    // One insertion and one removal, with no repeats.
    EXPECT_EQ(sinks.All().size(), 2u);
    // The mask is all ones here and 0 in other tests; the sink is unregistered with success either
    // way.
    ASSERT_EQ(adapters_->UnregisterForEvents(0xFFFFFFFF, &sinks, 0), WC_STATUS_SUCCESS);
}

// A sink that releases its adapter and unregisters from inside its own call, as a user that
// forgets an adapter on its removal does; and an unregistration from another thread that must
// wait for a call in progress.
class SlowSink : public WcAdapterManagerSink {
public:
    // Announces that it has been entered, then holds the calling thread until the test releases
    // it. The flag finished is set last, after the lock is dropped, so only an unregistration that
    // waits for the call to return is sure to find it set.
    WcStatus OnNotify(uint32_t, WcAdapter*) override {
        {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        // Gives other threads a chance to run before finished is set, which makes an
        // unregistration that does not wait more likely to be caught.
        std::this_thread::yield();
        finished = true;
        return 0;
    }
    // Guards entered and released; changed signals both.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    // Atomic because the test reads it without taking the mutex.
    std::atomic<bool> finished{false};
};

TEST_F(Adapters, UnregisteringWaitsForACallInProgress) {
    SlowSink sink;
    ASSERT_EQ(adapters_->RegisterForEvents(WC_NOTIFY_ADAPTER_REMOVED, &sink, 0), WC_STATUS_SUCCESS);
    ASSERT_TRUE(driver::test::RemoveAdapter(kFirst));
    {
        // The call must be in progress before unregistering starts. Otherwise the sink could be
        // removed before it was ever called, and finished would stay false. The time limit turns a
        // missing call into a failure instead of a hang.
        std::unique_lock lock(sink.mutex);
        ASSERT_TRUE(
            sink.changed.wait_for(lock, std::chrono::seconds(10), [&] { return sink.entered; }));
    }
    // The release needs a thread of its own: the test's thread blocks in UnregisterForEvents until
    // the call returns, and the call returns only after the release. Releasing after that line
    // would leave both waiting for ever.
    std::thread releaser([&] {
        const std::lock_guard lock(sink.mutex);
        sink.released = true;
        sink.changed.notify_all();
    });
    // This check and the next are EXPECT, not ASSERT, so that a failure still reaches the join;
    // leaving early would destroy a joinable thread, which ends the program.
    EXPECT_EQ(adapters_->UnregisterForEvents(0, &sink, 0), WC_STATUS_SUCCESS);
    EXPECT_TRUE(sink.finished);
    releaser.join();
}

}  // namespace
}  // namespace clientcore_test
