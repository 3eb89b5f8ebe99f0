// pairapi's cooperative stop: once RequestStop answers true the worker does no further step, so
// its owner may go, as it could after suspending the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "runtime/kernel_objects.h"
#include "runtime/os_thread.h"

namespace {

constexpr DWORD kLongMs = 10000;  // a safety limit for events that must come

// The test's side of a worker: gates the worker waits at and what it reports. Outlives the
// worker, so that the worker's thread can report after its owner has gone.
struct CWorkerLog {
    runtime::CManualResetEvent before_first_step{false};  // the worker is about to step
    runtime::CManualResetEvent go{false};                 // releases the worker's first step
    runtime::CManualResetEvent in_step{false};            // the first step has begun
    runtime::CManualResetEvent finish_step{false};        // lets the first step end
    runtime::CManualResetEvent done{false};               // the worker's body has returned
    std::atomic<int> steps_done{0};
};

// Two steps, as the connection-reset worker has (reset the connection, then report it). Between
// and inside the steps it waits at the log's gates. After a refused step it touches only the log.
class CStepWorker final : public IRunnable {
public:
    explicit CStepWorker(CWorkerLog& log) : log_(log) {}

    DWORD Run() override {
        CWorkerLog& log = log_;
        log.before_first_step.Set();
        log.go.Wait(INFINITE);
        for (int step = 0; step < 2; ++step) {
            COSThread::CStep work;
            if (!work) {
                break;
            }
            if (step == 0) {
                log.in_step.Set();
                log.finish_step.Wait(INFINITE);
            }
            steps_++;  // the owner's state, touched only inside a step
            log.steps_done = steps_;
        }
        log.done.Set();
        return 0;
    }

    COSThread thread_;

private:
    CWorkerLog& log_;
    int steps_ = 0;
};

TEST(ThreadStop, WithoutThreadAnswersFalse) {
    COSThread thread;
    EXPECT_FALSE(thread.RequestStop(0));
}

TEST(ThreadStop, StopBeforeTheFirstStepRefusesEveryStep) {
    CWorkerLog log;
    CStepWorker worker(log);
    ASSERT_TRUE(worker.thread_.Start(&worker));
    ASSERT_EQ(log.before_first_step.Wait(kLongMs), WAIT_OBJECT_0);

    EXPECT_TRUE(worker.thread_.RequestStop(0));
    log.go.Set();
    EXPECT_TRUE(worker.thread_.Wait(INFINITE));
    EXPECT_EQ(log.steps_done, 0);
}

TEST(ThreadStop, StopWaitsForTheRunningStepAndRefusesTheNext) {
    CWorkerLog log;
    CStepWorker worker(log);
    log.go.Set();
    ASSERT_TRUE(worker.thread_.Start(&worker));
    ASSERT_EQ(log.in_step.Wait(kLongMs), WAIT_OBJECT_0);

    EXPECT_FALSE(worker.thread_.RequestStop(20));  // the step still runs when the time is up
    log.finish_step.Set();
    EXPECT_TRUE(worker.thread_.RequestStop(INFINITE));
    EXPECT_TRUE(worker.thread_.Wait(INFINITE));
    EXPECT_EQ(log.steps_done, 1);
}

// The connection-reset stop: wait, then stop the worker, then the owner goes while the worker's
// thread still runs. The sanitizer builds see any touch of the freed worker.
TEST(ThreadStop, OwnerMayGoOnceTheStopSucceeded) {
    CWorkerLog log;
    auto worker = std::make_unique<CStepWorker>(log);
    ASSERT_TRUE(worker->thread_.Start(worker.get()));
    ASSERT_EQ(log.before_first_step.Wait(kLongMs), WAIT_OBJECT_0);

    EXPECT_FALSE(worker->thread_.Wait(0));
    EXPECT_TRUE(worker->thread_.RequestStop(1000));
    worker.reset();
    log.go.Set();
    EXPECT_EQ(log.done.Wait(kLongMs), WAIT_OBJECT_0);
    EXPECT_EQ(log.steps_done, 0);
}

TEST(ThreadStop, StepsOfOtherThreadsAlwaysRun) {
    COSThread::CStep outer;
    COSThread::CStep inner;
    EXPECT_TRUE(outer);
    EXPECT_TRUE(inner);
}

}  // namespace
