// The adapter link against the simulated driver: OIDs, events, the send queue with its
// acknowledgements, the receive path and the stop of both threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_driver_fixture.h"
#include "waiting_listeners.h"
#include "win32/errors.h"

namespace {

using driver::test::RequestKind;
using driver::test::RequestSelector;

// The OID that SetUp gives the simulated adapter, with an 8-byte value.
constexpr uint32_t kTestOid = 0x0D010101;

// The size must be at least 14, as the EtherType is written at offsets 12 and 13 without a check.
// The other bytes hold the fill value, which lets a test tell its frames apart.
std::vector<uint8_t> Frame(size_t size, uint8_t fill) {
    std::vector<uint8_t> frame(size, fill);
    frame[12] = 0x88;  // EAPOL
    frame[13] = 0x8E;
    return frame;
}

// The event expected for one sent frame. Its data is 8 bytes, the id and then the result, low byte
// first: Ack(7, 0) carries 07 00 00 00 00 00 00 00.
ListenerCall Ack(uint32_t id, uint32_t result) {
    std::vector<uint8_t> record;
    for (uint32_t word : {id, result}) {
        for (int shift = 0; shift < 32; shift += 8) {
            record.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return {"event", GavexAdptEvt_SendPacketAck, record};
}

// Frames the link wrote to the simulated adapter.
class FrameLog : public CallLog {
public:
    // The sink holds a plain pointer to this log, so the log must outlive the driver's use of it.
    // Each frame is copied, because the view does not own its bytes.
    void Attach(const std::u16string& adapter) {
        driver::test::SetFrameSink(adapter, [this](driver::ByteView frame) {
            Add({"frame", -1, std::vector<uint8_t>(frame.begin(), frame.end())});
        });
    }
};

class AdapterLinkTest : public SimDriverTest {
protected:
    // Leaves the link created but not initialized, so that a test can queue frames or set a
    // timeout before the threads start. The driver must be running before the root is created and
    // initialized.
    void SetUp() override {
        StartDriver(AdapterSection(1) + "oid 0x0D010101 hex:0011223344556677\n");
        root_ = CreateImdMain(0x1001);
        ASSERT_TRUE(root_->Initialize(nullptr, false));
        IAdapterInfoIter* adapters = root_->EnumAdapters();
        IAdapterInfo* info = adapters->Next();
        // The iterator and the info are references owned by the test. Each is released as soon as
        // the next step no longer needs it, so that only the root and the link are left to the
        // destructor.
        adapters->Release();
        link_ = root_->CreateAdapterLink(info);
        info->Release();
        ASSERT_NE(link_, nullptr);
        link_->SetTraceLevel(5, 0);
        link_->RegisterListener(&listener_);
        frames_.Attach(AdapterName16(1));
    }

    // The body runs before listener_ and frames_ are destroyed, so the link is stopped while both
    // still exist. The null checks serve a SetUp that ended early and the tests that release the
    // link themselves. UnInitialize is also called here on links that were never started or were
    // stopped already.
    ~AdapterLinkTest() override {
        if (link_ != nullptr) {
            link_->UnInitialize();
            link_->Release();
        }
        if (root_ != nullptr) {
            root_->UnInitialize();
            root_->Release();
        }
    }

    static RequestSelector Selector(RequestKind kind, uint32_t code = 0) {
        return {AdapterName16(1), kind, code};
    }

    // Puts a message with any type and payload in the adapter's way, for cases the simulated
    // driver would not produce by itself.
    static bool InjectMessage(uint32_t type, const driver::Bytes& payload) {
        return driver::test::InjectAdapterMessage(AdapterName16(1),
                                                  driver::EncodeMessage(type, payload));
    }

    // Both pointers hold one reference each, given back in the destructor, the link before the
    // root.
    IImdMain* root_ = nullptr;
    IImdAdapterLink* link_ = nullptr;
    WaitingLinkListener listener_;
    FrameLog frames_;
};

// Two files are expected to be open, the adapter's at index 1. The client's 7 must arrive as the
// middle field of the configure request, between 0 and 0xFFFFFFFF.
TEST_F(AdapterLinkTest, InitializeAsksForBothEapolEtherTypesAndConfigureCarriesTheValues) {
    ASSERT_TRUE(link_->Initialize());
    link_->Configure(7);
    const std::vector<driver::test::OpenFileState> files = driver::test::OpenFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].adapter, AdapterName16(1));
    EXPECT_EQ(files[1].etherTypes, (std::vector<uint16_t>{0x888E, 0x88C7}));
    EXPECT_EQ(files[1].configure, (driver::ConfigureRequest{0, 7, 0xFFFFFFFF}));
    EXPECT_EQ(link_->SetImdRouting(0x77), 0);
    // OpenFiles is asked again because the vector above is a copy taken before the routing was
    // set.
    EXPECT_EQ(driver::test::OpenFiles()[1].routingMask, 0x77u);
}

// 13 bytes is one short of an Ethernet header and is refused, 14 is the smallest frame taken.
// Three frames are accepted but only ids 7 and 8 produce an event, since id 0 asks for no
// acknowledgement.
TEST_F(AdapterLinkTest, SendPacketChecksTheFrameAndAcknowledgesEveryIdButZero) {
    ASSERT_TRUE(link_->Initialize());
    const std::vector<uint8_t> frame = Frame(60, 0x11);
    EXPECT_EQ(link_->SendPacket(frame.data(), 13, 5), ImdResult_InvalidParameter);
    EXPECT_EQ(link_->SendPacket(nullptr, 60, 5), ImdResult_InvalidParameter);
    EXPECT_EQ(link_->SendPacket(frame.data(), 60, 7), ImdResult_Success);
    EXPECT_EQ(link_->SendPacket(frame.data(), 60, 0), ImdResult_Success);
    EXPECT_EQ(link_->SendPacket(frame.data(), 14, 8), ImdResult_Success);

    ASSERT_TRUE(listener_.WaitForCount("event", 2));
    EXPECT_EQ(listener_.Calls("event"), (std::vector<ListenerCall>{Ack(7, 0), Ack(8, 0)}));
    ASSERT_TRUE(frames_.WaitForCount("frame", 3));
    const std::vector<ListenerCall> written = frames_.Calls();
    EXPECT_EQ(written[0].bytes, frame);
    // Index 2 is the 14-byte frame: the frame with id 0 was written too and takes index 1.
    EXPECT_EQ(written[2].bytes, std::vector<uint8_t>(frame.begin(), frame.begin() + 14));
    EXPECT_TRUE(listener_.HasTrace(u"Queueing SendPacket, id: 7, size: 60\n"));
    EXPECT_TRUE(listener_.HasTrace(u"SendPacket Completed, written: 60\n"));
}

// Covers three states of the send path: idle, busy behind a held write, and idle again.
TEST_F(AdapterLinkTest, SendPacketWritesAtOnceUnlessAnEarlierFrameIsStillToBeWritten) {
    ASSERT_TRUE(link_->Initialize());
    std::vector<std::vector<uint8_t>> sent;
    // Keeps each frame for the comparison at the end. Length and fill both follow the id, so id 3
    // is 23 bytes filled with 0x03 and a swapped order would show.
    auto send = [&](uint32_t id) {
        sent.push_back(Frame(20 + id, static_cast<uint8_t>(id)));
        return link_->SendPacket(sent.back().data(), static_cast<unsigned>(sent.back().size()), id);
    };
    // The driver takes the frame at once: it is out before SendPacket returns.
    ASSERT_EQ(send(1), ImdResult_Success);
    EXPECT_EQ(frames_.Calls().size(), 1u);

    // Behind a write the driver keeps, later frames wait their turn.
    driver::test::HoldNext(Selector(RequestKind::Write));
    ASSERT_EQ(send(2), ImdResult_Success);
    // Without this wait the next sends could run before frame 2 is held in the driver, and the
    // test would not show the queueing.
    ASSERT_TRUE(driver::test::WaitForHeld(Selector(RequestKind::Write), std::chrono::seconds(10)));
    ASSERT_EQ(send(3), ImdResult_Success);
    ASSERT_EQ(send(4), ImdResult_Success);
    // A held write has not reached the frame sink, so the log still has frame 1 alone.
    EXPECT_EQ(frames_.Calls().size(), 1u);
    ASSERT_TRUE(driver::test::ReleaseHeld(Selector(RequestKind::Write)));
    // Waits for all four acknowledgements so that no earlier frame is in the way when the fifth is
    // sent.
    ASSERT_TRUE(listener_.WaitForCount("event", 4));
    EXPECT_EQ(listener_.Calls("event"),
              (std::vector<ListenerCall>{Ack(1, 0), Ack(2, 0), Ack(3, 0), Ack(4, 0)}));

    // Once they are written, a frame goes out at once again.
    ASSERT_EQ(send(5), ImdResult_Success);
    // Read without waiting: frame 5 must be in the log by the time SendPacket has returned.
    const std::vector<ListenerCall> written = frames_.Calls();
    ASSERT_EQ(written.size(), 5u);
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].bytes, sent[i]) << "frame " << i + 1;
    }
}

TEST_F(AdapterLinkTest, WriteThatNeverCompletesTimesOutAndIsCollected) {
    // Set before Initialize, and short, so that the held write runs into it quickly.
    link_->SetSendTimeout(100);
    ASSERT_TRUE(link_->Initialize());
    driver::test::HoldNext(Selector(RequestKind::Write));
    const std::vector<uint8_t> frame = Frame(60, 0x22);
    ASSERT_EQ(link_->SendPacket(frame.data(), 60, 9), ImdResult_Success);

    ASSERT_TRUE(listener_.WaitForCount("event", 1));
    // A timeout has its own result value, apart from the 1 that a failed or cancelled write
    // reports.
    EXPECT_EQ(listener_.Calls("event"), std::vector<ListenerCall>{Ack(9, ImdSendPacket_TimedOut)});
    EXPECT_TRUE(listener_.HasTrace(u"SendPacket TimeOut, PacketID: 9\n"));
    // The cancelled write was completed before its frame went: nothing is left held.
    EXPECT_FALSE(driver::test::ReleaseHeld(Selector(RequestKind::Write)));
}

// SendPacket still answers success, because a write error is reported only through the
// acknowledgement. The failure is injected for one write, so the second frame shows that the link
// goes on sending after it.
TEST_F(AdapterLinkTest, FailedWriteIsAcknowledgedWithOne) {
    ASSERT_TRUE(link_->Initialize());
    driver::test::FailNext(Selector(RequestKind::Write), ERROR_GEN_FAILURE);
    const std::vector<uint8_t> frame = Frame(60, 0x33);
    ASSERT_EQ(link_->SendPacket(frame.data(), 60, 3), ImdResult_Success);
    ASSERT_EQ(link_->SendPacket(frame.data(), 60, 4), ImdResult_Success);
    ASSERT_TRUE(listener_.WaitForCount("event", 2));
    EXPECT_EQ(listener_.Calls("event"), (std::vector<ListenerCall>{Ack(3, 1), Ack(4, 0)}));
    // ERROR_GEN_FAILURE is system error 31, the number in the line.
    EXPECT_TRUE(listener_.HasTrace(u"ImdAdapterLink Packet Write failed, error: 31\n"));
}

TEST_F(AdapterLinkTest, StopCancelsThePendingWriteAndAcknowledgesTheQueuedFrames) {
    ASSERT_TRUE(link_->Initialize());
    driver::test::HoldNext(Selector(RequestKind::Write));
    const std::vector<uint8_t> frame = Frame(60, 0x44);
    ASSERT_EQ(link_->SendPacket(frame.data(), 60, 1), ImdResult_Success);
    // Makes sure frame 1 is inside the driver before the other two are queued, so the stop meets
    // one pending write and two waiting frames.
    ASSERT_TRUE(driver::test::WaitForHeld(Selector(RequestKind::Write), std::chrono::seconds(10)));
    ASSERT_EQ(link_->SendPacket(frame.data(), 60, 2), ImdResult_Success);
    ASSERT_EQ(link_->SendPacket(frame.data(), 60, 3), ImdResult_Success);

    link_->UnInitialize();
    // Read without waiting: UnInitialize must have delivered every acknowledgement, in sending
    // order and with result 1, before it returns.
    EXPECT_EQ(listener_.Calls("event"),
              (std::vector<ListenerCall>{Ack(1, 1), Ack(2, 1), Ack(3, 1)}));
    EXPECT_FALSE(driver::test::ReleaseHeld(Selector(RequestKind::Write)));
    // None of the three frames may reach the adapter, the cancelled one included.
    EXPECT_TRUE(frames_.Calls().empty());
}

// Before Initialize a frame is accepted but only queued, so no write request may be logged yet.
// The start must then write the queue in the order it was filled.
TEST_F(AdapterLinkTest, FramesQueuedBeforeInitializeAreWrittenOnceItRuns) {
    const std::vector<uint8_t> first = Frame(20, 0x55);
    const std::vector<uint8_t> second = Frame(30, 0x66);
    ASSERT_EQ(link_->SendPacket(first.data(), 20, 1), ImdResult_Success);
    ASSERT_EQ(link_->SendPacket(second.data(), 30, 2), ImdResult_Success);
    EXPECT_TRUE(Requests(RequestKind::Write).empty());

    ASSERT_TRUE(link_->Initialize());
    ASSERT_TRUE(listener_.WaitForCount("event", 2));
    EXPECT_EQ(listener_.Calls("event"), (std::vector<ListenerCall>{Ack(1, 0), Ack(2, 0)}));
    // The log needs no wait of its own, since a frame is acknowledged only after its write is
    // done.
    const std::vector<ListenerCall> written = frames_.Calls();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].bytes, first);
    EXPECT_EQ(written[1].bytes, second);
}

// Releases the link without UnInitialize while a frame is queued. The frame is neither written nor
// acknowledged, yet the adapter must still be closed exactly once.
TEST_F(AdapterLinkTest, FramesOfALinkNeverStartedAreFreedWithIt) {
    const std::vector<uint8_t> frame = Frame(60, 0x77);
    ASSERT_EQ(link_->SendPacket(frame.data(), 60, 1), ImdResult_Success);
    link_->Release();
    // Keeps the destructor from using the link that was just released.
    link_ = nullptr;
    EXPECT_TRUE(listener_.Calls("event").empty());
    EXPECT_TRUE(Requests(RequestKind::Write).empty());
    EXPECT_EQ(Controls(driver::IOCTL_GAVEX_CLOSE_ADAPTER).size(), 1u);
}

TEST_F(AdapterLinkTest, ClosedLinkRefusesToStartAndToSend) {
    ASSERT_TRUE(link_->Initialize());
    link_->UnInitialize();  // the client holds the only reference: the handles close
    EXPECT_EQ(Controls(driver::IOCTL_GAVEX_CLOSE_ADAPTER).size(), 1u);
    EXPECT_FALSE(link_->Initialize());
    const std::vector<uint8_t> frame = Frame(60, 0x88);
    // A closed link answers Failure, not InvalidParameter. A refused frame gets no
    // acknowledgement, so the return value is all the caller learns.
    EXPECT_EQ(link_->SendPacket(frame.data(), 60, 1), ImdResult_Failure);
    EXPECT_TRUE(
        listener_.HasTrace(u"ERROR: SendPacket on a closed CImdAdapterLink refused, id: 1\n"));
    EXPECT_TRUE(listener_.Calls("event").empty());
}

// The length is read as the room and written as the outcome: 4 in gives 8 out with BufferTooSmall,
// and the same variable then fits the second call. Any other failure sets it to 0.
TEST_F(AdapterLinkTest, GetOidReportsTheNeededLengthThenTheData) {
    unsigned length = 4;
    uint8_t data[8] = {};
    EXPECT_EQ(link_->GetOid(kTestOid, data, &length), ImdResult_BufferTooSmall);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(link_->GetOid(kTestOid, data, &length), ImdResult_Success);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 8),
              (std::vector<uint8_t>{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));

    length = 0;
    // A null buffer with length 0 is a plain question for the size, while a null length is
    // refused.
    EXPECT_EQ(link_->GetOid(kTestOid, nullptr, &length), ImdResult_BufferTooSmall);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(link_->GetOid(kTestOid, data, nullptr), ImdResult_InvalidParameter);
    length = 8;
    EXPECT_EQ(link_->GetOid(0x00FF0101, data, &length),
              ImdResult_Failure);  // an OID nothing answers
    EXPECT_EQ(length, 0u);
    // The OID is printed without leading zeros, so 0x0D010101 appears as 0xD010101. The line
    // belongs to the first call, the one with room for 4.
    EXPECT_TRUE(listener_.HasTrace(
        u"GetOid called, oid: 0xD010101, BufSizeIn: 4, BufSizeOut: 8, Failed, error: 0\n"));
}

TEST_F(AdapterLinkTest, SetOidSendsTheDataAndChecksItsArguments) {
    const uint8_t value[] = {9, 8, 7, 6};
    EXPECT_EQ(link_->SetOid(kTestOid, nullptr, 4), ImdResult_InvalidParameter);
    EXPECT_EQ(link_->SetOid(kTestOid, value, 4), ImdResult_Success);
    uint8_t data[4] = {};
    unsigned length = 4;
    // Succeeds with room for 4, so the new value has replaced the 8-byte one from SetUp in length
    // as well as in content.
    EXPECT_EQ(link_->GetOid(kTestOid, data, &length), ImdResult_Success);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), std::vector<uint8_t>(value, value + 4));
    EXPECT_TRUE(listener_.HasTrace(u"SetOid called, oid: 0xD010101, Success\n"));
}

// Type 2 is refused with 1 and type 1 answers 0. The log must hold a single request, which shows
// that the refused call never got to the driver.
TEST_F(AdapterLinkTest, IssueEventSendsOnlyTheEventType) {
    EXPECT_EQ(link_->IssueEvent(2, 0, 0), 1);
    EXPECT_TRUE(listener_.HasTrace(u"ERROR: IssueEvent called with an unsupported eventType\n"));
    EXPECT_EQ(link_->IssueEvent(1, 5, 6), 0);
    const std::vector<driver::test::LoggedRequest> issued =
        Controls(driver::IOCTL_GAVEX_ISSUE_EVENT);
    ASSERT_EQ(issued.size(), 1u);
    // The 5 and 6 passed above are not sent: the driver sees 0 in both places.
    EXPECT_EQ(issued[0].input, driver::EncodeIssueEvent({1, 0, 0}));
}

TEST_F(AdapterLinkTest, ReceivedMessagesReachTheListener) {
    // Drops the link's own trace lines so that the full call list can be compared. The driver's
    // text is forwarded at any level and still arrives.
    link_->SetTraceLevel(0, 0);
    ASSERT_TRUE(link_->Initialize());
    const std::vector<uint8_t> frame = Frame(64, 0x99);
    ASSERT_TRUE(driver::test::ReceiveFrame(AdapterName16(1), frame));
    ASSERT_TRUE(driver::test::RaiseAdapterEvent(AdapterName16(1), GavexAdptEvt_MediaDisconnect));
    ASSERT_TRUE(InjectMessage(driver::ImdMsg_Trace, driver::EncodeTraceText(u"driver says hello")));

    // The trace text was injected last, so once it is here the frame and the event before it have
    // been recorded.
    ASSERT_TRUE(listener_.WaitForTrace(u"IMD: driver says hello\n"));
    const std::vector<ListenerCall> expected = {
        {"eapol", -1, frame},
        {"event", GavexAdptEvt_MediaDisconnect, {}},
        {"trace", -1, {}, u"IMD: driver says hello\n"},
    };
    EXPECT_EQ(listener_.Calls(), expected);
}

TEST_F(AdapterLinkTest, ReceiveBufferGrowsWhenTheDriverAsksWithinBounds) {
    ASSERT_TRUE(link_->Initialize());
    // Out of bounds: refused, the buffer stays as it is.
    ASSERT_TRUE(InjectMessage(driver::ImdMsg_Control,
                              driver::EncodeControl({driver::kControlReadBufferTooSmall, 100000})));
    // The refusal must be seen first, so that the large frame afterwards meets a buffer that is
    // still at its old size.
    ASSERT_TRUE(listener_.WaitForTrace(
        u"ERROR: Adapter Read buffer size asked by IMD refused: 100000 bytes\n"));

    // A frame larger than the buffer: the driver asks for room, and the next read has it.
    const std::vector<uint8_t> large = Frame(3000, 0xAA);
    ASSERT_TRUE(driver::test::ReceiveFrame(AdapterName16(1), large));
    ASSERT_TRUE(listener_.WaitForCount("eapol", 1));
    // The frame must arrive whole although the first read had no room for it. The size asked for
    // is 3012, the 3000 bytes plus the 12-byte message header.
    EXPECT_EQ(listener_.Calls("eapol")[0].bytes, large);
    EXPECT_TRUE(listener_.HasTrace(u"Adapter Read buffer too short, extending to 3012 bytes...\n"));
}

TEST_F(AdapterLinkTest, UnregisterClearsTheListenerWhateverThePointer) {
    ASSERT_TRUE(link_->Initialize());
    WaitingLinkListener other;
    // The pointer passed was never registered, yet the call succeeds and removes listener_.
    EXPECT_TRUE(link_->UnregisterListener(&other));
    ASSERT_TRUE(driver::test::ReceiveFrame(AdapterName16(1), Frame(20, 1)));
    // The link has dispatched the frame once it reads again.
    ASSERT_TRUE(driver::test::WaitForRequest(
        [reads = 0](const driver::test::LoggedRequest& request) mutable {
            // The first read takes the frame and the second is started only after that frame was
            // handed on, so two reads prove that it found no listener. The count lives in the
            // lambda, which is why it is mutable.
            return request.kind == RequestKind::Read && ++reads == 2;
        },
        std::chrono::seconds(10)));
    link_->RegisterListener(&listener_);
    ASSERT_TRUE(driver::test::ReceiveFrame(AdapterName16(1), Frame(21, 2)));
    ASSERT_TRUE(listener_.WaitForCount("eapol", 1));
    // Only the 21-byte frame may be there; the 20-byte one is gone, not kept for a later listener.
    EXPECT_EQ(listener_.Calls("eapol"), (std::vector<ListenerCall>{{"eapol", -1, Frame(21, 2)}}));
}

// A listener that holds the receive thread inside its callback until the test opens the gate.
class BlockingLinkListener final : public WaitingLinkListener {
public:
    // Records the call before it blocks, so the test can wait for the record and know that the
    // thread is held.
    void OnLinkEapolPacket(const uint8_t* frame, unsigned length) override {
        WaitingLinkListener::OnLinkEapolPacket(frame, length);
        gate.Pass();
    }

    Gate gate;
};

// Follows a receive thread stuck in its listener through a stop that gives up on it, a refused
// restart and the late close. The listener is local to the test, so the test must not end before
// the thread has finished with it.
TEST_F(AdapterLinkTest, ThreadsThatDidNotStopInTimeAreNotStartedAgain) {
    BlockingLinkListener blocking;
    link_->RegisterListener(&blocking);
    ASSERT_TRUE(link_->Initialize());
    ASSERT_TRUE(driver::test::ReceiveFrame(AdapterName16(1), Frame(20, 3)));
    ASSERT_TRUE(blocking.WaitForCount("eapol", 1));

    link_->UnInitialize();  // the receive thread is inside the listener for longer than 2000 ms
    EXPECT_TRUE(blocking.HasTrace(u"ERROR: Adapter Receive thread didn't exit\n"));
    // Only the receive thread is stuck; the send thread must still stop in time.
    EXPECT_FALSE(blocking.HasTrace(u"ERROR: Adapter Send thread didn't exit\n"));
    EXPECT_TRUE(
        Controls(driver::IOCTL_GAVEX_CLOSE_ADAPTER).empty());  // the thread holds a reference
    EXPECT_FALSE(link_->Initialize());
    EXPECT_TRUE(blocking.HasTrace(
        u"ERROR: CImdAdapterLink threads are still running, not started again\n"));

    // The client lets go; the thread's own last release closes the handles. Its last trace line
    // is its last use of the listener.
    link_->Release();
    // Leaves nothing for the destructor to release, as the thread now holds the last reference.
    link_ = nullptr;
    blocking.gate.Open();
    EXPECT_TRUE(WaitForControl(driver::IOCTL_GAVEX_CLOSE_ADAPTER, {}));
    // The first such line came from the UnInitialize call above, so the wait is for the second,
    // which the thread's own release traces.
    EXPECT_TRUE(blocking.WaitForTrace(u"Exiting CImdAdapterLink::UnInitialize\n", 2));
}

}  // namespace
