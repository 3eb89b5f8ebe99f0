// The root against the simulated driver: opening the device, enumeration, plug-and-play events
// and the stop of the plug-and-play thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_driver_fixture.h"
#include "waiting_listeners.h"

namespace {

using driver::test::RequestKind;

// Drives a root against the simulated driver and checks both ends: what the root returns and
// reports to its listeners, and which control requests and open files the driver recorded. A test
// starts the driver from a configuration text, then creates a root, then initializes it; passing
// true as the second argument also starts the thread that reads plug-and-play events and calls the
// listeners. The fixture's listener is registered with each root from NewRoot and, as a member,
// outlives the roots held as locals in the test bodies.
class ImdLinkTest : public SimDriverTest {
protected:
    // The level is raised to 5 because several tests look for lines that are not errors, which
    // level 1 would drop. The caller takes over the root's one reference.
    Released<IImdMain> NewRoot() {
        IImdMain* root = CreateImdMain(0x1001);
        root->SetTraceLevel(5, 0);
        root->RegisterListener(&listener_);
        return {root};
    }

    ~ImdLinkTest() override = default;

    WaitingMainListener listener_;
};

TEST_F(ImdLinkTest, InitializeWithoutANameOpensGavexAndRunsThePnpThread) {
    StartDriver(Adapters(1));
    Released<IImdMain> root = NewRoot();
    ASSERT_TRUE(root->Initialize(nullptr, true));
    // The request can reach the driver after Initialize has returned, so the test waits for it.
    // This also guarantees that the list read with back() after UnInitialize is not empty.
    ASSERT_TRUE(WaitForControl(driver::IOCTL_GAVEX_SET_ROUTING, driver::EncodeU32(0x80)));

    const std::vector<driver::test::OpenFileState> files = driver::test::OpenFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].device, u"GAVEX");
    EXPECT_EQ(files[0].clientApiVersion, 0x10000u);
    EXPECT_EQ(files[0].configure, (driver::ConfigureRequest{0, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(Controls(driver::IOCTL_GAVEX_BIND_WAIT).at(0).input, driver::EncodeU32(3000));
    EXPECT_EQ(Controls(driver::IOCTL_GAVEX_GET_API_VERSION).size(), 1u);

    root->UnInitialize();
    // The last routing request must put back 0 after the 0x80 set at the start.
    EXPECT_EQ(Controls(driver::IOCTL_GAVEX_SET_ROUTING).back().input, driver::EncodeU32(0));
    EXPECT_TRUE(driver::test::OpenFiles().empty());
    EXPECT_TRUE(listener_.HasTrace(u"Exiting CImdLink read thread\n"));
}

TEST_F(ImdLinkTest, WithEventsDisabledNoThreadRunsAndNoRoutingIsSet) {
    StartDriver(Adapters(1));
    Released<IImdMain> root = NewRoot();
    ASSERT_TRUE(root->Initialize(u"GAVEX", false));
    root->UnInitialize();
    // Routing, event reads and the configure request all belong to the event path, so a root
    // initialized with false sends none of them.
    EXPECT_TRUE(Controls(driver::IOCTL_GAVEX_SET_ROUTING).empty());
    EXPECT_TRUE(Controls(driver::IOCTL_GAVEX_READ_PNP_EVENT).empty());
    EXPECT_TRUE(Controls(driver::IOCTL_GAVEX_CONFIGURE).empty());
}

TEST_F(ImdLinkTest, SecondInitializeKeepsTheHandleButTakesTheNameForLaterOpens) {
    StartDriver("device GAVEX\ndevice OTHER\n" + Adapters(1));
    Released<IImdMain> root = NewRoot();
    ASSERT_TRUE(root->Initialize(u"GAVEX", false));
    ASSERT_TRUE(root->Initialize(u"OTHER", false));
    // The second Initialize succeeds without opening anything: the one file is still the one
    // opened as GAVEX.
    ASSERT_EQ(driver::test::OpenFiles().size(), 1u);

    Released<IAdapterInfoIter> adapters{root->EnumAdapters()};
    Released<IAdapterInfo> info{adapters->Next()};
    // Creating a link opens a file of its own. It uses the name stored last, so files[0] stays the
    // root's handle on GAVEX while files[1] is on OTHER and bound to the adapter.
    Released<IImdAdapterLink> link{root->CreateAdapterLink(info.object)};
    ASSERT_NE(link.object, nullptr);
    const std::vector<driver::test::OpenFileState> files = driver::test::OpenFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].device, u"OTHER");
    EXPECT_EQ(files[1].adapter, AdapterName16(1));
}

TEST_F(ImdLinkTest, DeviceOnlyInTheGlobalNamespaceIsOpenedByTheSecondPath) {
    StartDriver("device ONLYGLOBAL global\n" + Adapters(1));
    Released<IImdMain> root = NewRoot();
    ASSERT_TRUE(root->Initialize(u"ONLYGLOBAL", false));
    EXPECT_EQ(driver::test::OpenFiles().size(), 1u);
    for (const ListenerCall& trace : listener_.Calls("trace")) {
        // A failed first path is not an error while the second one succeeds, so no line may carry
        // the prefix.
        EXPECT_EQ(trace.text.find(u"ERROR: "), std::u16string::npos)
            << std::string(trace.text.begin(), trace.text.end());
    }
}

// The enumeration buffer starts with room for 5 entries and grows by 5 up to 50: the number of
// requests for n adapters pins each request's size between the room for 5k and 5k + 1 entries.
TEST_F(ImdLinkTest, EnumerationGrowsItsBufferByFiveEntriesUpToFifty) {
    struct Row {
        int adapters;
        size_t requests;
    };
    // With 11 adapters the requests have room for 5, 10 and 15 entries, which makes three; with 50
    // the tenth request is the first that fits. The pairs 5 and 6, 10 and 11, 15 and 16 sit on
    // either side of a growth step.
    for (const Row row : {Row{0, 1}, Row{5, 1}, Row{6, 2}, Row{10, 2}, Row{11, 3}, Row{12, 3},
                          Row{15, 3}, Row{16, 4}, Row{50, 10}}) {
        SCOPED_TRACE(row.adapters);
        // Each row starts the driver again, and the expected counts rely on the requests of the
        // row before being gone. The root and iterator are local to the loop body, so they are
        // released before the next start.
        StartDriver(Adapters(row.adapters));
        Released<IImdMain> root = NewRoot();
        ASSERT_TRUE(root->Initialize(nullptr, false));
        Released<IAdapterInfoIter> adapters{root->EnumAdapters()};
        ASSERT_NE(adapters.object, nullptr);
        EXPECT_EQ(Controls(driver::IOCTL_GAVEX_ENUM_ADAPTERS).size(), row.requests);
        int count = 0;
        while (IAdapterInfo* info = adapters->Next()) {
            EXPECT_EQ(info->GetName(), AdapterName16(++count));
            // Next hands the caller a reference to each record, which has to be released here.
            info->Release();
        }
        EXPECT_EQ(count, row.adapters);
    }
}

TEST_F(ImdLinkTest, MoreThanFiftyAdaptersGiveNullAndTheTrace) {
    StartDriver(Adapters(51));
    Released<IImdMain> root = NewRoot();
    ASSERT_TRUE(root->Initialize(nullptr, false));
    EXPECT_EQ(root->EnumAdapters(), nullptr);
    // Room for 5, 10 and so on up to 50 makes ten requests; there must be no eleventh with room
    // for 55.
    EXPECT_EQ(Controls(driver::IOCTL_GAVEX_ENUM_ADAPTERS).size(), 10u);
    EXPECT_TRUE(listener_.HasTrace(u"ERROR: Error enumerating adapters in IMD\n"));
}

TEST_F(ImdLinkTest, RecordsCarryTheEntriesAndOutliveTheirIterator) {
    const std::u16string longName(256, u'n');
    StartDriver(AdapterSection(1) +
                "ndis_version 0x0600\nwireless no\nsymbolic_name \\DEVICE\\one\n" +
                AdapterSection(2) + "adapter " + std::string(256, 'n') +
                "\nmac 02:00:00:00:00:03\n" + "symbolic_name long\n");
    Released<IImdMain> root = NewRoot();
    ASSERT_TRUE(root->Initialize(nullptr, false));
    IAdapterInfoIter* adapters = root->EnumAdapters();
    ASSERT_NE(adapters, nullptr);
    Released<IAdapterInfo> first{adapters->Next()};
    Released<IAdapterInfo> second{adapters->Next()};
    Released<IAdapterInfo> third{adapters->Next()};
    // The end is stable: calling Next again after the first null gives null again.
    EXPECT_EQ(adapters->Next(), nullptr);
    EXPECT_EQ(adapters->Next(), nullptr);
    // The iterator goes before any record is read, so the checks below fail if a record depends on
    // its iterator's memory.
    adapters->Release();

    EXPECT_EQ(first->GetName(), AdapterName16(1));
    EXPECT_EQ(first->GetDescription(), std::u16string(u"Test adapter 1"));
    EXPECT_EQ(first->GetSymbolicName(), std::u16string(u"\\DEVICE\\one"));
    EXPECT_EQ(first->GetDeviceType(), ImdDeviceType_NonWiFi);
    EXPECT_EQ(std::vector<uint8_t>(first->GetMacAddress(), first->GetMacAddress() + 6),
              (std::vector<uint8_t>{2, 0, 0, 0, 0, 1}));
    // The text above adds "wireless no" and an NDIS version to the first adapter only; the second
    // shows what is reported without them, WiFi here and 0x0501 below.
    EXPECT_EQ(second->GetDeviceType(), ImdDeviceType_WiFi);
    EXPECT_EQ(third->GetName(), longName);

    // The client reaches the second interface by a type check across the library boundary.
    auto* firstV2 = dynamic_cast<IAdapterInfo2*>(first.object);
    auto* secondV2 = dynamic_cast<IAdapterInfo2*>(second.object);
    ASSERT_NE(firstV2, nullptr);
    ASSERT_NE(secondV2, nullptr);
    EXPECT_EQ(firstV2->GetDriverNdisVersion(), 0x0600);
    EXPECT_EQ(secondV2->GetDriverNdisVersion(), 0x0501);
}

TEST_F(ImdLinkTest, PnpAddAndRemoveReachEveryListener) {
    StartDriver(Adapters(1));
    Released<IImdMain> root = NewRoot();
    WaitingMainListener second;
    root->RegisterListener(&second);
    ASSERT_TRUE(root->Initialize(nullptr, true));

    driver::AdapterConfig arriving;
    arriving.name = AdapterName16(7);
    arriving.mac = {2, 0, 0, 0, 0, 7};
    std::string error;
    ASSERT_TRUE(driver::test::AddAdapter(arriving, error)) << error;
    ASSERT_TRUE(driver::test::RemoveAdapter(AdapterName16(7)));
    ASSERT_TRUE(driver::test::InjectPnpMessage(driver::EncodePnpMessage(3)));
    // The overflow message goes in last because its trace marks the end of the sequence for the
    // wait below.
    ASSERT_TRUE(
        driver::test::InjectPnpMessage(driver::EncodePnpMessage(driver::ImdPnpEvt_QueueOverflow)));

    // Arrival is event 1 and removal event 0, both with the adapter's name. Event 3 comes with a
    // null name, recorded as empty text with the null flag set. The overflow adds no entry, as it
    // is only traced.
    const std::vector<ListenerCall> expected = {
        {"pnp", 1, {}, AdapterName16(7)},
        {"pnp", 0, {}, AdapterName16(7)},
        {"pnp", 3, {}, u"", true},
    };
    for (WaitingMainListener* listener : {&listener_, &second}) {
        // One thread delivers the events in order, so once this listener has the overflow trace,
        // its earlier calls are complete and can be compared exactly.
        ASSERT_TRUE(listener->WaitForTrace(u"ERROR: The IMD PnP Event queue overflowed\n"));
        EXPECT_EQ(listener->Calls("pnp"), expected);
    }
    root->UnInitialize();
    // This listener was declared after the root and is destroyed before it, so it must be
    // unregistered first.
    EXPECT_TRUE(root->UnregisterListener(&second));
}

// A listener that holds the plug-and-play thread inside its callback until the test opens the gate.
class BlockingMainListener final : public WaitingMainListener {
public:
    // The call is recorded before the thread blocks, so a test can wait for the record and then
    // know that the thread is held in here.
    void OnImdMainEvent(unsigned event, const char16_t* name) override {
        WaitingMainListener::OnImdMainEvent(event, name);
        gate.Pass();
    }

    Gate gate;
};

TEST_F(ImdLinkTest, RootKeepsItsHandleWhileThePnpThreadStillRuns) {
    StartDriver(Adapters(1));
    Released<IImdMain> root = NewRoot();
    BlockingMainListener blocking;
    root->RegisterListener(&blocking);
    ASSERT_TRUE(root->Initialize(nullptr, true));
    ASSERT_TRUE(driver::test::InjectPnpMessage(driver::EncodePnpMessage(2)));
    // Without this wait UnInitialize could stop the thread before it reaches the callback, and the
    // timeout would not be exercised.
    ASSERT_TRUE(blocking.WaitForCount("pnp", 1));

    root->UnInitialize();  // the thread is inside the listener: it cannot stop within 1000 ms
    EXPECT_TRUE(listener_.HasTrace(u"ERROR: IMD PnP thread didn't exit, handle kept open\n"));
    // The file must stay open because the thread will still use the handle once the listener lets
    // it go.
    EXPECT_EQ(driver::test::OpenFiles().size(), 1u);

    blocking.gate.Open();
    // The thread's last request still reaches the driver through the open handle.
    ASSERT_TRUE(WaitForControl(driver::IOCTL_GAVEX_SET_ROUTING, driver::EncodeU32(0)));
    // The first call gave up waiting and left the handle open; this one finds the thread able to
    // finish and closes it.
    root->UnInitialize();
    EXPECT_TRUE(driver::test::OpenFiles().empty());
    EXPECT_TRUE(listener_.HasTrace(u"Exiting CImdLink::UnInitialize\n"));
    root->UnregisterListener(&blocking);
}

}  // namespace
