// Holding, releasing and failing single requests, and frames written to a simulated adapter.
#include <gtest/gtest.h>

#include <mutex>

#include "driver_fixture.h"
#include "hex_testing/hex.h"

namespace driver::testing {

using krltest::Hex;
namespace {

using std::chrono::milliseconds;

// Destination, source and EtherType 0x888E make up the 14-byte Ethernet header, and four bytes of
// EAPOL follow, 18 bytes in all. At namespace scope the bytes outlive any write still pending on
// them.
const Bytes kEapolStart = Hex("0180C2000003 001122334455 888E 02010000");

// Gives the tests one adapter, a bound handle and a sink that collects what is written to the
// adapter. A test arms a hold or failure through a selector first, then issues the request it
// should catch.
class DriverHold : public DriverTest {
protected:
    // The order matters: UseConfig stops the driver, so the sink is registered after it, and the
    // handle is opened last. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        UseConfig(OneAdapterConfig());
        // The sink captures the fixture. TearDown stops the driver before mutex_ and written_ are
        // destroyed.
        ASSERT_TRUE(test::SetFrameSink(kAdapter, [this](ByteView frame) {
            std::lock_guard lock(mutex_);
            written_.emplace_back(frame.begin(), frame.end());
        }));
        link_ = OpenAdapter();
    }
    // Returns a copy made under the lock, so a comparison does not read the vector while the sink
    // appends to it.
    std::vector<Bytes> Written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    // Expects the write to pend, so a hold must be armed beforehand; a write that is not held
    // completes at once. Both `io` and `frame` must stay alive until it completes.
    void StartWrite(PendingIo& io, const Bytes& frame) {
        EXPECT_FALSE(WriteFile(link_, frame.data(), static_cast<DWORD>(frame.size()), nullptr,
                               io.overlapped()));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }

    const test::RequestSelector write_{kAdapter, test::RequestKind::Write};
    const test::RequestSelector read_{kAdapter, test::RequestKind::Read};
    HANDLE link_ = INVALID_HANDLE_VALUE;

private:
    std::mutex mutex_;
    std::vector<Bytes> written_;  // guarded by mutex_
};

TEST_F(DriverHold, WritesGoToTheFrameSink) {
    PendingIo io;
    DWORD written = 0;
    // Without a hold the write finishes inside the call, with TRUE and the byte count, even though
    // an OVERLAPPED is passed.
    EXPECT_TRUE(WriteFile(link_, kEapolStart.data(), static_cast<DWORD>(kEapolStart.size()),
                          &written, io.overlapped()));
    EXPECT_EQ(written, kEapolStart.size());
    EXPECT_EQ(Written(), std::vector<Bytes>{kEapolStart});
}

TEST_F(DriverHold, HeldWriteCompletesOnCancel) {
    test::HoldNext(write_);
    PendingIo io;
    StartWrite(io, kEapolStart);
    ASSERT_TRUE(test::WaitForHeld(write_, milliseconds(5000)));
    EXPECT_FALSE(io.Signalled());

    EXPECT_TRUE(CancelIo(link_));
    IoctlResult result = io.Wait(link_, 0);  // set by the time CancelIo returned
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(test::ReleaseHeld(write_));  // nothing held any more
    // A cancelled write is dropped before the sink.
    EXPECT_TRUE(Written().empty());
}

TEST_F(DriverHold, HeldWriteReleasedOrFailed) {
    // One HoldNext catches one request, so two writes need two calls.
    test::HoldNext(write_);
    test::HoldNext(write_);
    PendingIo first;
    PendingIo second;
    StartWrite(first, kEapolStart);
    StartWrite(second, kEapolStart);
    ASSERT_TRUE(test::WaitForHeld(write_, milliseconds(5000)));

    // Holds are let go oldest first: this releases `first`, and the FailHeld below meets `second`.
    ASSERT_TRUE(test::ReleaseHeld(write_));
    IoctlResult released = first.Wait(link_);
    EXPECT_TRUE(released.ok);
    EXPECT_EQ(Written(), std::vector<Bytes>{kEapolStart});

    ASSERT_TRUE(test::FailHeld(write_, ERROR_GEN_FAILURE));
    EXPECT_EQ(second.Wait(link_).error, ERROR_GEN_FAILURE);
    // Still one frame, from the released write; the failed one did not reach the sink.
    EXPECT_EQ(Written().size(), 1u);
}

TEST_F(DriverHold, FailNextAppliesOnceToItsKindAndAdapter) {
    // Stays armed through the control requests below, until the first read on this adapter.
    test::FailNext(read_, ERROR_GEN_FAILURE);
    test::FailNext({u"", test::RequestKind::Control, IOCTL_GAVEX_ENUM_ADAPTERS}, ERROR_NOT_READY);

    HANDLE root = Open(u"\\\\.\\GAVEX");
    IoctlResult enumeration = Ioctl(root, IOCTL_GAVEX_ENUM_ADAPTERS, {}, 7744);
    EXPECT_EQ(enumeration.error, ERROR_NOT_READY);
    EXPECT_TRUE(Ioctl(root, IOCTL_GAVEX_ENUM_ADAPTERS, {}, 7744).ok);
    EXPECT_TRUE(Ioctl(link_, IOCTL_GAVEX_ENUM_ADAPTERS, {}, 7744).ok)
        << "the rule was for unbound handles";

    PendingIo failed(2048);
    // The injected failure comes back from ReadFile itself; the read does not pend.
    EXPECT_FALSE(ReadFile(link_, failed.buffer(), failed.room(), nullptr, failed.overlapped()));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    PendingIo next(2048);
    // This read pends and then takes the event, which shows that the failure was used up.
    StartRead(link_, next);
    ASSERT_TRUE(test::RaiseAdapterEvent(kAdapter, GavexAdptEvt_MediaConnect));
    EXPECT_TRUE(next.Wait(link_).ok);
}

TEST_F(DriverHold, HeldReadGetsNoMessageUntilReleased) {
    test::HoldNext(read_);
    PendingIo held(2048);
    StartRead(link_, held);
    ASSERT_TRUE(test::WaitForHeld(read_, milliseconds(5000)));
    // Raised while the only read is held, so the message has to wait for the release.
    ASSERT_TRUE(test::RaiseAdapterEvent(kAdapter, GavexAdptEvt_MediaDisconnect));
    EXPECT_FALSE(held.Signalled());
    ASSERT_TRUE(test::ReleaseHeld(read_));
    EXPECT_EQ(held.Wait(link_).output,
              EncodeMessage(ImdMsg_AdapterEvent, EncodeAdapterEvent(GavexAdptEvt_MediaDisconnect)));
}

TEST_F(DriverHold, ClosingTheHandleAbortsWhatIsHeldAndPending) {
    test::HoldNext(write_);
    PendingIo write;
    StartWrite(write, kEapolStart);
    PendingIo read(2048);
    StartRead(link_, read);
    ASSERT_TRUE(test::WaitForHeld(write_, milliseconds(5000)));
    // Also takes the handle off the fixture's list, so TearDown does not close it a second time.
    Close(link_);
    // Wait checks the event first: an unset event would give ERROR_IO_INCOMPLETE, so this error
    // also proves the write had completed.
    EXPECT_EQ(write.Wait(link_, 0).error,
              ERROR_INVALID_HANDLE);  // the handle is gone, the event is set
    EXPECT_TRUE(read.Signalled());
    EXPECT_TRUE(test::WaitForRequest(
        [](const test::LoggedRequest& entry) { return entry.kind == test::RequestKind::Close; },
        milliseconds(0)));
    EXPECT_FALSE(test::ReleaseHeld(write_));
}

}  // namespace
}  // namespace driver::testing
