// The extension point: a waitable object of another kind, its signal changes and OnClose.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "win32/handles.h"
#include "win32/kernel_object.h"
#include "win32/sync.h"

namespace {

// Stands for a device file whose operation completes on another thread.
class Operation final : public win32::KernelObject {
public:
    explicit Operation(std::atomic<int>& closes) : closes_(closes) {}

    // Reads a plain bool without locking, so the caller has to hold the signal lock.
    bool IsSignalled() const override { return complete_; }
    void OnClose() override { ++closes_; }

    void Complete() {
        // The lock spans both the change and the wake. Otherwise a waiter could see the old value,
        // miss the wake and then sleep on.
        SignalLock lock;
        complete_ = true;
        lock.Wake(*this);
    }

private:
    // The counter belongs to the test, so it can still be read after the object is gone.
    std::atomic<int>& closes_;
    bool complete_ = false;  // guarded by the signal lock
};

TEST(KernelObject, SubclassSignalWakesWaitersOverEveryKind) {
    std::atomic<int> closes{0};
    // The test keeps its own reference, so the count below shows OnClose following the last handle
    // and not the object's destruction.
    auto operation = std::make_shared<Operation>(closes);
    HANDLE handles[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                         win32::InsertObject(operation)};
    EXPECT_EQ(operation, win32::LookupObject<Operation>(handles[1]));
    // A valid handle to another kind of object gives null in a typed lookup.
    EXPECT_EQ(nullptr, win32::LookupObject<Operation>(handles[0]));

    // Complete may run before or during the wait; both must end with index 1, as the event at
    // index 0 is never set.
    std::thread completer([&] { operation->Complete(); });
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, handles, FALSE, INFINITE));
    completer.join();
    EXPECT_TRUE(CloseHandle(handles[0]));

    HANDLE duplicate = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), handles[1], GetCurrentProcess(), &duplicate, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(handles[1]));
    EXPECT_EQ(0, closes.load());  // one handle is still open
    // The earlier wait did not use up the signal, because complete_ stays true.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(duplicate, 0));
    EXPECT_TRUE(CloseHandle(duplicate));
    EXPECT_EQ(1, closes.load());
    EXPECT_EQ(nullptr, win32::LookupKernelObject(duplicate));
}

TEST(KernelObject, ObjectWithoutWaitSupportNeverSatisfiesAWait) {
    HANDLE plain = win32::InsertObject(std::make_shared<win32::KernelObject>());
    // Waiting on the plain base object is allowed and times out; it is not reported as an invalid
    // handle.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(plain, 0));
    EXPECT_TRUE(CloseHandle(plain));
    EXPECT_EQ(nullptr, win32::InsertObject(nullptr));
}

}  // namespace
