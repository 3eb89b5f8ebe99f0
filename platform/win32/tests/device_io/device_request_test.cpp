// Requests on a device handle: synchronous and overlapped completion, results, cancellation and
// closing with I/O pending.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "allocation_testing/failing_allocation.h"
#include "test_driver.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace win32::testing {
namespace {

// Sends reads, writes and control calls through a device handle and checks how each one ends. A
// request travels from the API call into TestDriver's queue, where the test takes it with Next and
// finishes it with Complete, unless CompleteAtOnce has arranged an immediate answer. Calls that
// block need a second thread to play the driver. Overlapped calls return first, and their outcome
// is then read through the OVERLAPPED record, its event or the device handle. The record and
// buffers must outlive the pending request.
constexpr DWORD kCode = CTL_CODE(FILE_DEVICE_NETWORK, 0x200, METHOD_BUFFERED, FILE_ANY_ACCESS);

// A zero timeout only polls. The fixture's event is manual-reset, so looking at it does not
// consume the signal.
bool Signalled(HANDLE handle) {
    return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

class DeviceRequest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_.AddDevice(DeviceNamespace::Local, u"DEV");
        device_ = OpenDevice(FILE_FLAG_OVERLAPPED);
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
        event_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // set: each call must reset it
        ASSERT_NE(event_, nullptr);
        overlapped_.hEvent = event_;
    }
    // A test that closes the device itself must set device_ to INVALID_HANDLE_VALUE, or it would
    // be closed twice. Closing here, before the members are destroyed, matters because the
    // driver's file uses driver_ in its destructor.
    void TearDown() override {
        if (device_ != INVALID_HANDLE_VALUE)
            CloseHandle(device_);
        CloseHandle(event_);
    }
    HANDLE OpenDevice(DWORD flags) {
        return CreateFileW(u"\\\\.\\DEV", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           flags, nullptr);
    }

    TestDriver driver_;
    HANDLE device_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
    OVERLAPPED overlapped_{};
};

TEST_F(DeviceRequest, SynchronousControlCopiesInputAndAnswer) {
    struct Row {
        DWORD error;
        std::vector<BYTE> answer;
        DWORD room;
        DWORD expectedBytes;
    };
    // The byte count is the smaller of answer and room: six bytes into room for four reports 4,
    // and two bytes with ERROR_MORE_DATA reports 2.
    const Row rows[] = {
        {ERROR_SUCCESS, {1, 2, 3, 4}, 4, 4},
        {ERROR_SUCCESS, {}, 0, 0},
        {ERROR_MORE_DATA, {1, 2}, 4, 2},            // a failure still reports what was transferred
        {ERROR_SUCCESS, {1, 2, 3, 4, 5, 6}, 4, 4},  // never more than the room
        {ERROR_GEN_FAILURE, {}, 4, 0},
    };
    for (const Row& row : rows) {
        // Without an OVERLAPPED record the control call blocks even on an overlapped handle, so
        // the request has to be completed from another thread.
        std::thread driver([&] {
            auto request = driver_.Next();
            ASSERT_TRUE(request);
            EXPECT_EQ(request->Kind(), IoKind::DeviceControl);
            EXPECT_EQ(request->ControlCode(), kCode);
            EXPECT_EQ(std::vector<BYTE>(request->Input().begin(), request->Input().end()),
                      (std::vector<BYTE>{9, 8}));
            EXPECT_EQ(request->OutputCapacity(), row.room);
            EXPECT_TRUE(request->Complete(row.error, row.answer));
        });
        BYTE input[2] = {9, 8};
        BYTE output[8] = {};
        // A junk start value shows that the call stores the count itself, even when it is 0.
        DWORD bytes = 0xDEAD;
        SetLastError(0);
        // A row without room passes a null output buffer, which is accepted because its size is 0.
        BOOL ok = DeviceIoControl(device_, kCode, input, 2, row.room ? output : nullptr, row.room,
                                  &bytes, nullptr);
        driver.join();
        EXPECT_EQ(ok, row.error == ERROR_SUCCESS ? TRUE : FALSE);
        if (!ok) {
            EXPECT_EQ(GetLastError(), row.error);
        }
        EXPECT_EQ(bytes, row.expectedBytes);
        EXPECT_TRUE(std::equal(output, output + row.expectedBytes, row.answer.begin()));
    }
}

TEST_F(DeviceRequest, OverlappedReadPendsThenCompletesFromAnotherThread) {
    BYTE buffer[16] = {};
    // The byte count pointer is null because nothing has been transferred yet; the count comes
    // later from GetOverlappedResult.
    EXPECT_FALSE(ReadFile(device_, buffer, sizeof buffer, nullptr, &overlapped_));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_FALSE(Signalled(event_));  // reset when the call started
    EXPECT_FALSE(HasOverlappedIoCompleted(&overlapped_));
    DWORD bytes = 0;
    // With the wait flag FALSE a pending request is reported as incomplete instead of blocking.
    EXPECT_FALSE(GetOverlappedResult(device_, &overlapped_, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    auto request = driver_.Next();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Kind(), IoKind::Read);
    EXPECT_EQ(request->OutputCapacity(), 16u);
    std::thread driver([&] { request->Complete(ERROR_SUCCESS, std::vector<BYTE>{5, 6, 7}); });
    // The wait flag TRUE makes this correct whether the driver thread completes before or after
    // the call starts.
    EXPECT_TRUE(GetOverlappedResult(device_, &overlapped_, &bytes, TRUE));
    driver.join();
    EXPECT_EQ(bytes, 3u);
    EXPECT_EQ(buffer[2], 7);
    EXPECT_TRUE(Signalled(event_));
    // Completion signals the file handle as well as the record's event.
    EXPECT_TRUE(Signalled(device_));
    EXPECT_FALSE(request->Complete(ERROR_SUCCESS, {}));  // once only
}

TEST_F(DeviceRequest, OverlappedCallThatCompletesAtOnce) {
    // This arms one request only: the driver clears the setting as it completes that request
    // inside Dispatch, so the write never becomes pending.
    driver_.CompleteAtOnce(ERROR_SUCCESS, {});
    BYTE frame[60] = {};
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(device_, frame, sizeof frame, &written, &overlapped_));
    // The driver's answer is empty, so the 60 comes from the length of the data written.
    EXPECT_EQ(written, 60u);
    EXPECT_TRUE(Signalled(event_));
    EXPECT_TRUE(GetOverlappedResult(device_, &overlapped_, &written, FALSE));
    EXPECT_EQ(written, 60u);

    driver_.CompleteAtOnce(ERROR_INVALID_PARAMETER, {});
    EXPECT_FALSE(WriteFile(device_, frame, 10, &written, &overlapped_));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The record keeps the failure, so asking later gives the same error again, and the count
    // drops from the earlier 60 to 0.
    EXPECT_FALSE(GetOverlappedResult(device_, &overlapped_, &written, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(written, 0u);
}

// With no event in the record, waiting for the result has to rely on the device handle, which is
// unsignalled while the request is pending.
TEST_F(DeviceRequest, WithoutAnEventTheHandleSignalsCompletion) {
    OVERLAPPED plain{};
    BYTE buffer[4];
    EXPECT_FALSE(DeviceIoControl(device_, kCode, nullptr, 0, buffer, 4, nullptr, &plain));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_FALSE(Signalled(device_));
    auto request = driver_.Next();
    ASSERT_TRUE(request);
    std::thread driver([&] { request->Complete(ERROR_SUCCESS, std::vector<BYTE>{1, 2, 3, 4}); });
    DWORD bytes = 0;
    EXPECT_TRUE(GetOverlappedResult(device_, &plain, &bytes, TRUE));
    driver.join();
    EXPECT_EQ(bytes, 4u);
}

TEST_F(DeviceRequest, HandleOpenedWithoutOverlappedWaitsAndStillSetsTheEvent) {
    HANDLE blocking = OpenDevice(0);
    ASSERT_NE(blocking, INVALID_HANDLE_VALUE);
    // The handle lacks FILE_FLAG_OVERLAPPED, so ReadFile blocks in spite of the record, and the
    // driver thread must already be running to release it.
    std::thread driver([&] {
        auto request = driver_.Next();
        ASSERT_TRUE(request);
        request->Complete(ERROR_SUCCESS, std::vector<BYTE>{1});
    });
    BYTE buffer[4];
    DWORD bytes = 0;
    EXPECT_TRUE(ReadFile(blocking, buffer, 4, &bytes, &overlapped_));
    driver.join();
    EXPECT_EQ(bytes, 1u);
    EXPECT_TRUE(Signalled(event_));
    CloseHandle(blocking);
}

TEST_F(DeviceRequest, CancelIoAbortsTheCallersPendingIo) {
    BYTE frame[20] = {};
    EXPECT_FALSE(WriteFile(device_, frame, sizeof frame, nullptr, &overlapped_));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    auto held = driver_.Next();
    ASSERT_TRUE(held);

    // Another thread's CancelIo leaves this thread's I/O alone.
    std::thread other([&] { EXPECT_TRUE(CancelIo(device_)); });
    // CancelIo succeeds even though that thread had nothing to cancel; the held request is the
    // proof that nothing was touched.
    other.join();
    EXPECT_FALSE(held->IsCompleted());

    EXPECT_TRUE(CancelIo(device_));
    EXPECT_TRUE(held->IsCompleted());
    EXPECT_TRUE(Signalled(event_));
    // The 7 must be overwritten: an aborted write reports 0 bytes.
    DWORD bytes = 7;
    EXPECT_FALSE(GetOverlappedResult(device_, &overlapped_, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(bytes, 0u);
    EXPECT_FALSE(held->Complete(ERROR_SUCCESS, {}));  // the driver's late completion is refused
}

TEST_F(DeviceRequest, CancelIoExAbortsTheRecordsIoFromAnyThread) {
    BYTE frame[20] = {};
    EXPECT_FALSE(WriteFile(device_, frame, sizeof frame, nullptr, &overlapped_));
    auto write = driver_.Next();
    // Each pending request needs its own record, and that record is what lets CancelIoEx pick one
    // of the two.
    OVERLAPPED other_record{};
    BYTE buffer[8];
    EXPECT_FALSE(ReadFile(device_, buffer, sizeof buffer, nullptr, &other_record));
    auto read = driver_.Next();
    // Each request is taken right after its call, so the names match the requests.
    ASSERT_TRUE(write && read);

    // Another thread cancels the write by its record; the read stays pending.
    std::thread other([&] { EXPECT_TRUE(CancelIoEx(device_, &overlapped_)); });
    other.join();
    EXPECT_TRUE(write->IsCompleted());
    EXPECT_FALSE(read->IsCompleted());
    EXPECT_TRUE(Signalled(event_));
    DWORD bytes = 7;
    EXPECT_FALSE(GetOverlappedResult(device_, &overlapped_, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);

    // Nothing of that record is pending any more; null cancels the rest.
    EXPECT_FALSE(CancelIoEx(device_, &overlapped_));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
    EXPECT_TRUE(CancelIoEx(device_, nullptr));
    EXPECT_TRUE(read->IsCompleted());
    // Unlike CancelIo, CancelIoEx fails with ERROR_NOT_FOUND when there is nothing left to cancel.
    EXPECT_FALSE(CancelIoEx(device_, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
}

TEST_F(DeviceRequest, CallThatRunsOutOfMemoryFailsAndLeavesNothingPending) {
    BYTE frame[20] = {};
    long outcome = 0;
    EXPECT_GT(krltest::FailEachAllocation(
                  [&] {
                      const BOOL done =
                          WriteFile(device_, frame, sizeof frame, nullptr, &overlapped_);
                      const DWORD error = done ? ERROR_SUCCESS : GetLastError();
                      // Pending is the normal result of this write, so it maps to 0 like success;
                      // any other error is passed on as the outcome.
                      outcome = error == ERROR_IO_PENDING ? 0 : static_cast<long>(error);
                      return outcome;
                  },
                  ERROR_NOT_ENOUGH_MEMORY,
                  [&] {
                      // A failed write left no request behind to write the record later.
                      const BOOL cancelled = CancelIoEx(device_, &overlapped_);
                      // Cancelling must succeed exactly when the write was accepted: outcome 0
                      // means one request is pending, and any other outcome means none is.
                      EXPECT_EQ(cancelled != FALSE, outcome == 0);
                      if (!cancelled) {
                          EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
                      }
                      // Cancelled requests stay in the driver's queue until taken, so it is
                      // emptied without waiting.
                      while (driver_.Next(std::chrono::milliseconds(0))) {
                      }
                  }),
              0);
}

TEST_F(DeviceRequest, LastCloseAbortsPendingIoAlsoOfBlockedCallers) {
    BYTE buffer[8];
    EXPECT_FALSE(ReadFile(device_, buffer, sizeof buffer, nullptr, &overlapped_));
    auto pendingRead = driver_.Next();
    ASSERT_TRUE(pendingRead);

    DWORD blockedError = 0;
    std::thread blocked([&] {
        BYTE answer[4];
        DWORD bytes = 0;
        EXPECT_FALSE(DeviceIoControl(device_, kCode, nullptr, 0, answer, 4, &bytes, nullptr));
        // The last error belongs to the thread that made the call, so it is saved here and read by
        // the test after the join.
        blockedError = GetLastError();
    });
    // Receiving this request proves that the other thread's call has reached the driver, so the
    // close below really meets a blocked caller.
    auto blockedRequest = driver_.Next();
    ASSERT_TRUE(blockedRequest);

    EXPECT_TRUE(CloseHandle(device_));
    // Keeps TearDown from closing the handle again.
    device_ = INVALID_HANDLE_VALUE;
    blocked.join();
    EXPECT_EQ(blockedError, ERROR_OPERATION_ABORTED);
    EXPECT_TRUE(pendingRead->IsCompleted());
    EXPECT_TRUE(Signalled(event_));
    // The test still holds both requests, and that does not keep the driver's file open.
    EXPECT_EQ(driver_.OpenFiles(), 0);
}

TEST_F(DeviceRequest, RefusedHandlesAndArguments) {
    BYTE buffer[4];
    DWORD bytes = 0;
    OVERLAPPED notAnEvent{};
    // A valid handle of the wrong kind, so the refusal must come from checking the type and not
    // merely from looking the handle up.
    notAnEvent.hEvent = device_;
    const HANDLE unknown = reinterpret_cast<HANDLE>(0x7FFFFFF0);
    struct Row {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    };
    // Null pointers are refused here because their size is 4; other tests pass null with size 0
    // and succeed. Handles are checked for kind too, so a live event is as invalid for I/O as an
    // unknown value.
    const Row rows[] = {
        {"control on an event handle",
         [&] { return DeviceIoControl(event_, kCode, nullptr, 0, nullptr, 0, &bytes, nullptr); },
         ERROR_INVALID_HANDLE},
        {"read on an unknown handle", [&] { return ReadFile(unknown, buffer, 4, &bytes, nullptr); },
         ERROR_INVALID_HANDLE},
        {"write on a null handle", [&] { return WriteFile(nullptr, buffer, 4, &bytes, nullptr); },
         ERROR_INVALID_HANDLE},
        {"result on an event handle",
         [&] { return GetOverlappedResult(event_, &overlapped_, &bytes, FALSE); },
         ERROR_INVALID_HANDLE},
        {"cancel on an event handle", [&] { return CancelIo(event_); }, ERROR_INVALID_HANDLE},
        {"cancel of a record on an event handle", [&] { return CancelIoEx(event_, &overlapped_); },
         ERROR_INVALID_HANDLE},
        {"record whose event is no event",
         [&] { return ReadFile(device_, buffer, 4, &bytes, &notAnEvent); }, ERROR_INVALID_HANDLE},
        {"null input with a size",
         [&] { return DeviceIoControl(device_, kCode, nullptr, 4, nullptr, 0, &bytes, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"null read buffer with a size",
         [&] { return ReadFile(device_, nullptr, 4, &bytes, &overlapped_); },
         ERROR_INVALID_PARAMETER},
        {"result without a record",
         [&] { return GetOverlappedResult(device_, nullptr, &bytes, FALSE); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SetLastError(0);
        EXPECT_FALSE(row.call()) << row.what;
        EXPECT_EQ(GetLastError(), row.error) << row.what;
    }
    // A zero wait is enough, because the driver queues a request during the call itself.
    EXPECT_EQ(driver_.Next(std::chrono::milliseconds(0)), nullptr)
        << "no refused call reaches the driver";
}

}  // namespace
}  // namespace win32::testing
