// Adapter and plug-and-play messages as the client reads them.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "hex_testing/hex.h"

namespace driver::testing {

using krltest::Hex;
namespace {

// Starts the driver with one adapter and no open handles. The tests open their own, because bound
// and unbound handles receive different messages.
class DriverMessages : public DriverTest {
protected:
    void SetUp() override { UseConfig(OneAdapterConfig()); }
};

const Bytes kEapolStart = Hex("0180C2000003 001122334455 888E 02010000");

TEST_F(DriverMessages, InjectedBytesArriveAsTheyAreMalformedOrNot) {
    HANDLE link = OpenAdapter();
    // The driver passes injected bytes on unchecked, so a client has to cope with malformed ones
    // itself.
    const Bytes messages[] = {
        Hex("000000"),                           // shorter than a header
        Hex("00000000 40000000 0C000000 0102"),  // payload beyond the bytes
        EncodeMessage(ImdMsg_Trace, EncodeTraceText(u"hello")),
    };
    for (const Bytes& message : messages) {
        // The read is pending before the injection, so each message completes its own read and
        // none is left for the next round.
        PendingIo io(2048);
        StartRead(link, io);
        ASSERT_TRUE(test::InjectAdapterMessage(kAdapter, message));
        IoctlResult read = io.Wait(link);
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.output, message);
    }
    // Injection reports false for an adapter name the driver does not have.
    EXPECT_FALSE(test::InjectAdapterMessage(u"{unknown}", messages[0]));
}

TEST_F(DriverMessages, FramesPassTheEtherTypeListOfEachHandle) {
    // Both handles are bound to the same adapter and differ only in their EtherType lists, so what
    // each one receives depends on its list.
    HANDLE eapol = OpenAdapter();
    HANDLE silent = Open(u"\\\\.\\GAVEX");  // bound, but no EtherType list set
    ASSERT_TRUE(Ioctl(silent, IOCTL_GAVEX_OPEN_ADAPTER, EncodeAdapterName(kAdapter)).ok);

    ASSERT_TRUE(
        test::ReceiveFrame(kAdapter, Hex("FFFFFFFFFFFF 020000000001 0800 4500")));  // IPv4: dropped
    // Received while no read is pending, so it is queued. Had the IPv4 frame been queued too, the
    // read below would return that one first.
    ASSERT_TRUE(test::ReceiveFrame(kAdapter, kEapolStart));
    PendingIo io(2048);
    ASSERT_TRUE(ReadFile(eapol, io.buffer(), io.room(), nullptr,
                         io.overlapped()));  // queued: completes at once
    IoctlResult read = io.Wait(eapol);
    EXPECT_EQ(read.output, EncodeMessage(ImdMsg_Eapol, kEapolStart));

    // Both reads must pend: the first handle's queue is now empty and the second was given
    // nothing. `io` can be reused because its earlier read has finished. The handles stay open
    // until TearDown, after these locals are gone, hence the cancels.
    PendingIo nothing(2048);
    StartRead(eapol, nothing);
    StartRead(silent, io);
    EXPECT_FALSE(nothing.Signalled());
    EXPECT_FALSE(io.Signalled());
    CancelIo(eapol);  // before the records go
    CancelIo(silent);
}

TEST_F(DriverMessages, AShortReadBufferIsAskedToGrowAndTheMessageWaits) {
    HANDLE link = OpenAdapter();
    // The 3000-byte payload and the 12-byte message header make 3012 bytes, the size the notice
    // must ask for.
    Bytes big = EncodeMessage(ImdMsg_Eapol, Bytes(3000, 0xAB));
    ASSERT_TRUE(test::InjectAdapterMessage(kAdapter, big));

    PendingIo small(2048);
    // The return value is ignored because Wait gives the outcome whether the read completed at
    // once or pended.
    ReadFile(link, small.buffer(), small.room(), nullptr, small.overlapped());
    IoctlResult notice = small.Wait(link);
    ASSERT_TRUE(notice.ok);
    std::optional<AdapterMessage> control = DecodeAdapterMessage(notice.output);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->type, ImdMsg_Control);
    EXPECT_EQ(DecodeControl(control->payload), (ControlMessage{kControlReadBufferTooSmall, 3012}));

    PendingIo large(3012);
    // The full message is still there: the short read took only the notice, and neither consumed
    // nor cut the message.
    ReadFile(link, large.buffer(), large.room(), nullptr, large.overlapped());
    EXPECT_EQ(large.Wait(link).output, big);
}

TEST_F(DriverMessages, FullQueueLeavesOneOverflowNotice) {
    HANDLE link = OpenAdapter();
    // No read is pending, so the events pile up until the queue is full.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(test::RaiseAdapterEvent(kAdapter, GavexAdptEvt_MediaConnect));
    int events = 0;
    Bytes last;
    // Drains the queue, one read at a time, until a read pends. That last read is cancelled before
    // its record leaves scope.
    for (;;) {
        PendingIo io(2048);
        if (ReadFile(link, io.buffer(), io.room(), nullptr, io.overlapped())) {
            last = io.Wait(link).output;
            ++events;
            continue;
        }
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        CancelIo(link);
        break;
    }
    // The count takes in the overflow notice, which is read last. That leaves 256 of the 300
    // events; the other 44 were dropped.
    EXPECT_EQ(events, 257);
    EXPECT_EQ(last, EncodeMessage(ImdMsg_Control, EncodeControl({kControlEventQueueOverflow, 0})));
}

TEST_F(DriverMessages, PlugAndPlayMessagesForAddedAndRemovedAdapters) {
    // Plug-and-play messages go to the unbound handle, adapter messages to the bound one, so the
    // test needs both.
    HANDLE root = Open(u"\\\\.\\GAVEX");
    HANDLE link = OpenAdapter();
    PendingIo added(kPnpReadBufferSize);
    StartPnpRead(root, added);
    EXPECT_FALSE(added.Signalled());

    AdapterConfig second;
    second.name = u"{B}";
    second.mac = {2, 0, 0, 0, 0, 0x0B};
    std::string error;
    ASSERT_TRUE(test::AddAdapter(second, error)) << error;
    EXPECT_EQ(added.Wait(root).output, EncodePnpMessage(ImdPnpEvt_AdapterAdded, u"{B}"));
    // A second adapter with the same name is refused.
    EXPECT_FALSE(test::AddAdapter(second, error));

    // Pending before the removal, so the unbound event completes it.
    PendingIo unbound(2048);
    StartRead(link, unbound);
    ASSERT_TRUE(test::RemoveAdapter(kAdapter));
    EXPECT_EQ(unbound.Wait(link).output,
              EncodeMessage(ImdMsg_AdapterEvent, EncodeAdapterEvent(GavexAdptEvt_AdapterUnbound)));
    PendingIo removed(kPnpReadBufferSize);  // queued while no read was pending: completes at once
    EXPECT_TRUE(DeviceIoControl(root, IOCTL_GAVEX_READ_PNP_EVENT, nullptr, 0, removed.buffer(),
                                removed.room(), nullptr, removed.overlapped()));
    EXPECT_EQ(removed.Wait(root).output, EncodePnpMessage(ImdPnpEvt_AdapterRemoved, kAdapter));

    // The handle outlives its adapter: it is still open, but requests that need the adapter fail.
    IoctlResult query = Ioctl(link, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({0x00010110, 4}), 20);
    EXPECT_EQ(query.error, ERROR_DEVICE_NOT_CONNECTED);
    IoctlResult enumeration = Ioctl(root, IOCTL_GAVEX_ENUM_ADAPTERS, {}, 7744);
    // Stops the test before entry 0 is read from an empty list.
    ASSERT_EQ(DecodeEnumeration(enumeration.output).size(), 1u);
    EXPECT_EQ(DecodeEnumeration(enumeration.output)[0].name, u"{B}");
}

TEST_F(DriverMessages, InjectedPlugAndPlayBytesReachUnboundHandlesOnly) {
    HANDLE root = Open(u"\\\\.\\GAVEX");
    HANDLE link = OpenAdapter();
    const Bytes malformed = Hex("0100000006");
    // Sent with no read pending, so the message is queued on the unbound handle and the read below
    // completes at once.
    ASSERT_TRUE(test::InjectPnpMessage(malformed));
    PendingIo io(kPnpReadBufferSize);
    EXPECT_TRUE(DeviceIoControl(root, IOCTL_GAVEX_READ_PNP_EVENT, nullptr, 0, io.buffer(),
                                io.room(), nullptr, io.overlapped()));
    EXPECT_EQ(io.Wait(root).output, malformed);
    // The same request on a bound handle is accepted but pends, which shows that nothing was
    // queued for it.
    PendingIo none(kPnpReadBufferSize);
    StartPnpRead(link, none);
    EXPECT_FALSE(none.Signalled());
    CancelIo(link);  // before the record goes
}

}  // namespace
}  // namespace driver::testing
